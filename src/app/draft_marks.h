#pragma once
// Edits not yet sent, as the window shows them: each settings control and the meter table bound to
// the converter's draft, every edit marked (its own colour and a tooltip telling what it replaces)
// until the converter is read to hold it, and the questions that guard edits (closing the window,
// reading the whole configuration, a count change that hides typed rows, two meters under one
// index). What the program puts into a control while Updating is set is what the field holds;
// what the operator changes is typed over it.

#include "session/converter_draft.h"
#include "session/write_verdict.h"

#include <QObject>
#include <array>
#include <optional>
#include <vector>
#include <QString>
#include <QStringList>

class QWidget;
class TAdvStringGrid;
class TForm1;

class DraftMarks : public QObject {
    Q_OBJECT
public:
    explicit DraftMarks(TForm1 *form);

    ConverterDraft &Draft() const;

    // ---- Settings fields ----
    QWidget *FieldControl(DraftField field) const;
    // The control's value (an item index, a number).
    int FieldValue(DraftField field) const;
    bool FieldEdited(DraftField field) const;
    // The program shows `value` in a field (from the converter or a file); an edit stays.
    void ShowFieldValue(DraftField field, int value);
    // A value as its control would show it (clamped, or -1 for no item).
    int ShownForm(DraftField field, int value) const;
    // Every control's value into the draft as typed (before a write reads it).
    void TakeControls();

    // ---- The meter table ----
    // The table's text of a stored and of a held cell.
    QString StoredMeterText(int slot, MeterColumn column) const;
    QString HeldMeterText(int slot, MeterColumn column) const;
    // A cell the operator changed (grid row, column).
    void NoteMeterCellEdit(int col, int row);
    void ShowMeterEditMarks();
    void DiscardMeterEdits();
    bool MeterListEdited() const { return Draft().ListEdited(); }
    // Before a list is sent with two meters under one index: the operator sees which, and says.
    bool ConfirmDuplicateIndexes();
    // The count field's question is open: a step that comes meanwhile (a held arrow) is undone.
    bool askingMeterCount = false;
    // The identity columns of a meter grid's row, from its maker-and-type cell at `codeCol`; and
    // the tooltip of that cell and of those columns.
    static void ShowMeterIdentity(TAdvStringGrid *grid, int codeCol, int row);
    static QString MeterIdentityHint(const TAdvStringGrid *grid, int codeCol, int col, int row);
    // Rows named in a question: the first few, then how many more.
    static QString RowList(const QList<int> &rows);

    // ---- Everything ----
    bool HasUnsentEdits() const { return Draft().AnyEdit(); }
    // The list as the converter's data holds it (read before this window was there, by a fleet).
    void TakeListAsRead();
    // The parts that hold edits, as the questions name them ("„Apklausos laikai“").
    QStringList EditedParts() const;
    // Puts back what the page last showed, everywhere (the operator said to).
    void DiscardEdits();
    // The colours of a marked field or cell: dark text on a light amber, in any palette.
    static QString EditedStyleSheet(const char *widgetType);
    // `note`: what the edit's tooltip says of it (empty: not yet sent).
    void MarkEditedWidget(QWidget *widget, bool edited, const QString &wasText, const QString &note = QString());

private:
    // How the last write of an edit ended, for its tooltip: empty while it was never sent (or
    // was confirmed, when it is no edit any more).
    static QString SentNote(const std::optional<WriteVerdict> &verdict, const QString &at, const QString &wasText);
    void GroupWriteStarted(ConfigGroup group);
    void GroupWriteJudged(ConfigGroup group, WriteVerdict verdict);
    void SetFieldControl(DraftField field, int value);
    QString FieldValueText(DraftField field, int value) const;
    void ShowFieldMark(DraftField field);
    // What the converter's list controller read, into the draft and the table.
    void MeterCountRead(int count);
    void MeterAddressesRead(int first, int count, bool completesList);
    void MeterIndexesRead(int first, int count);
    void MeterListEmptied();

    TForm1 *f_;
    // The last write of each field's group: the value it sent, how it ended and when.
    struct SentValue {
        int value = 0;
        std::optional<WriteVerdict> verdict;
        QString at;
    };
    std::array<std::optional<SentValue>, size_t(DraftField::Count)> sent_{};
    // The last list write: the entries it sent, how it ended and when.
    std::vector<ProfileMeter> sentList_;
    std::optional<WriteVerdict> listVerdict_;
    QString listAt_;
};

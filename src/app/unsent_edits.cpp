// Edits not yet sent: which configuration fields differ from what the page last showed from the
// converter or a loaded profile, how they are marked, and the questions that guard them (closing
// the window, reading the whole configuration over them).
//
// A field's "shown" value is what the program last put into it. Whatever the program sets while
// Updating is set becomes the shown value; what the operator changes is compared with it. A read
// that finds a field edited leaves the edit on screen and only moves the shown value, so the mark
// goes once the converter holds what was typed.

#include "app/main_window.h"
#include "widgets/plain_tooltip.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"

#include <QRadioButton>
#include <algorithm>

namespace {

constexpr TForm1::ConfigField AllFields[] = {
    TForm1::ConfigField::FloatLayout, TForm1::ConfigField::Address, TForm1::ConfigField::PollPeriod,
    TForm1::ConfigField::PollPause,   TForm1::ConfigField::Speed,   TForm1::ConfigField::Parity,
    TForm1::ConfigField::RestartPeriod};

// The hint a control carries of its own, kept under an edit's note.
constexpr const char *OwnToolTip = "mv3OwnToolTip";

} // namespace

QString TForm1::EditedStyleSheet(const char *widgetType)
{
    // Fixed colours on both sides: readable whatever the desktop's palette, and unlike the greyed
    // (read earlier) and link-coloured (from a file) texts.
    return QStringLiteral("%1 { background-color: #ffd666; color: #1e1e1e; }").arg(QLatin1String(widgetType));
}

void TForm1::BindEditTracking()
{
    for (ConfigField field : AllFields) {
        fieldShown_[size_t(field)] = FieldValue(field);
        QWidget *control = FieldControl(field);
        control->setProperty(OwnToolTip, control->toolTip());
        const auto changed = [this, field] {
            // Set by the program: this is now what the field shows, no edit.
            if (Updating)
                fieldShown_[size_t(field)] = FieldValue(field);
            ShowFieldMark(field);
        };
        if (auto *spin = qobject_cast<TSpinField *>(control)) {
            connect(spin, &TSpinField::Change, this, changed);
        } else if (auto *radio = qobject_cast<TRadioGroup *>(control)) {
            connect(radio, &TRadioGroup::Click, this, changed);
            for (int i = 0; i < radio->Count(); ++i)
                radio->Button(i)->setProperty(OwnToolTip, radio->Button(i)->toolTip());
        }
    }
    RxSkaitikliuKiekis->setProperty(OwnToolTip, RxSkaitikliuKiekis->toolTip());
}

QWidget *TForm1::FieldControl(ConfigField field) const
{
    switch (field) {
    case ConfigField::FloatLayout:
        return RgFloatIsdestymas;
    case ConfigField::Address:
        return EdJutiklioAdresas;
    case ConfigField::PollPeriod:
        return RxApklausosPeriodas;
    case ConfigField::PollPause:
        return RxApklausuPauze;
    case ConfigField::Speed:
        return RgGreitis;
    case ConfigField::Parity:
        return RgParitetas;
    case ConfigField::RestartPeriod:
    case ConfigField::Count:
        break;
    }
    return RxPerleidimoPeriodas;
}

TForm1::ConfigGroup TForm1::GroupOfField(ConfigField field) const
{
    switch (field) {
    case ConfigField::FloatLayout:
        return ConfigGroup::FloatLayout;
    case ConfigField::Address:
        return ConfigGroup::Address;
    case ConfigField::PollPeriod:
    case ConfigField::PollPause:
        return ConfigGroup::PollTimes;
    case ConfigField::Speed:
    case ConfigField::Parity:
        return ConfigGroup::LinkParams;
    case ConfigField::RestartPeriod:
    case ConfigField::Count:
        break;
    }
    return ConfigGroup::RestartPeriod;
}

int TForm1::FieldValue(ConfigField field) const
{
    QWidget *control = FieldControl(field);
    if (const auto *radio = qobject_cast<const TRadioGroup *>(control))
        return radio->ItemIndex();
    return int(static_cast<const TSpinField *>(control)->Value());
}

void TForm1::SetFieldControl(ConfigField field, int value)
{
    QWidget *control = FieldControl(field);
    if (auto *radio = qobject_cast<TRadioGroup *>(control))
        radio->SetItemIndex(value);
    else
        static_cast<TSpinField *>(control)->SetValue(value);
}

int TForm1::ShownForm(ConfigField field, int value) const
{
    QWidget *control = FieldControl(field);
    if (const auto *radio = qobject_cast<const TRadioGroup *>(control))
        return value >= 0 && value < radio->Count() ? value : -1;
    const auto *spin = static_cast<const TSpinField *>(control);
    return std::clamp(value, spin->minimum(), spin->maximum());
}

QString TForm1::FieldValueText(ConfigField field, int value) const
{
    if (const auto *radio = qobject_cast<const TRadioGroup *>(FieldControl(field)))
        return value >= 0 ? radio->ItemText(value) : tr("nepasirinkta");
    return QString::number(value);
}

bool TForm1::FieldEdited(ConfigField field) const
{
    return FieldValue(field) != fieldShown_[size_t(field)];
}

void TForm1::ShowFieldValue(ConfigField field, int value)
{
    if (FieldEdited(field)) {
        fieldShown_[size_t(field)] = ShownForm(field, value);
    } else {
        const bool wasUpdating = Updating;
        Updating = true;
        SetFieldControl(field, value);
        Updating = wasUpdating;
        fieldShown_[size_t(field)] = FieldValue(field);
    }
    ShowFieldMark(field);
}

void TForm1::MarkEditedWidget(QWidget *widget, bool edited, const QString &wasText)
{
    const QString own = widget->property(OwnToolTip).toString();
    QString tip = own;
    if (edited) {
        const QString note = tr("Pakeista ir dar neperduota į keitiklį; buvo %1.").arg(wasText);
        tip = own.isEmpty() ? note : own + QLatin1Char('\n') + note;
    }
    widget->setToolTip(PlainToolTip(tip));
    const QString sheet =
        edited ? EditedStyleSheet(qobject_cast<TSpinField *>(widget) ? "QSpinBox" : "QRadioButton") : QString();
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

void TForm1::ShowFieldMark(ConfigField field)
{
    const bool edited = FieldEdited(field);
    const QString was = FieldValueText(field, fieldShown_[size_t(field)]);
    QWidget *control = FieldControl(field);
    auto *radio = qobject_cast<TRadioGroup *>(control);
    if (!radio) {
        MarkEditedWidget(control, edited, was);
        return;
    }
    // The item chosen carries the mark; the group's own look tells where its values come from.
    for (int i = 0; i < radio->Count(); ++i)
        MarkEditedWidget(radio->Button(i), edited && i == radio->ItemIndex(), was);
}

QStringList TForm1::EditedParts() const
{
    QStringList parts;
    const std::pair<ConfigGroup, QString> groups[] = {
        {ConfigGroup::FloatLayout, tr("Float skaičiaus išdėstymas")},
        {ConfigGroup::Address, tr("MV-3 ModBus adresas")},
        {ConfigGroup::PollTimes, tr("Apklausos laikai")},
        {ConfigGroup::LinkParams, tr("Ryšio su skaitikliais parametrai")},
        {ConfigGroup::RestartPeriod, tr("MV-3 perleidimo periodas")},
    };
    for (const auto &[group, name] : groups) {
        const bool edited = std::any_of(std::begin(AllFields), std::end(AllFields), [&](ConfigField f) {
            return GroupOfField(f) == group && FieldEdited(f);
        });
        if (edited)
            parts << tr("„%1“").arg(name);
    }
    if (MeterListEdited())
        parts << tr("skaitiklių sąrašas");
    return parts;
}

bool TForm1::HasUnsentEdits() const
{
    return MeterListEdited()
        || std::any_of(std::begin(AllFields), std::end(AllFields), [this](ConfigField f) { return FieldEdited(f); });
}

void TForm1::DiscardEdits()
{
    for (ConfigField field : AllFields) {
        if (!FieldEdited(field))
            continue;
        const bool wasUpdating = Updating;
        Updating = true;
        SetFieldControl(field, fieldShown_[size_t(field)]);
        Updating = wasUpdating;
        ShowFieldMark(field);
    }
    if (MeterListEdited())
        DiscardMeterEdits();
}

#pragma once
// The commissioning report: what was set, read and checked on one converter, as a document of
// sections (fields, notes and tables) in the program's language. Made from the converter's data
// as read, without widgets or fonts, so that the window and mv3ctl make the same report; the
// PDF and the printout are drawn from it (report/report_document.h).
//
// Whatever was never read is said to be so ("nenuskaityta"), never shown as a zero.

#include "core/audit_log.h"
#include "core/converter_profile.h"
#include "session/converter_data.h"
#include "watch/watch_rules.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class MeterFreshness;

struct ReportTable {
    QString title;               // "" for none
    QStringList header;          // repeated at the top of every page the table runs onto
    QList<QStringList> rows;     // a row shorter than the header: its last cell spans the rest
    QList<int> widths;           // relative column widths (percent); empty: even
    // A long table: no rules between its cells (each rule is drawn per cell, which would make a
    // list of hundreds of meters many times larger).
    bool unruled = false;
    // Columns of numbers, set flush right (a cell that spans to the end stays at the left).
    QList<int> numeric;
};

struct ReportSection {
    QString title;
    QList<std::pair<QString, QString>> fields;   // label, value
    QStringList notes;                            // paragraphs after the fields
    QList<ReportTable> tables;
};

struct ReportDocument {
    QString title;
    QList<ReportSection> sections;
    bool signatures = false;     // the technician's and the receiver's signature fields at the end
    QString footer;              // the program and when the report was made
};

// The longest technician's name and note a report holds (the rest is cut).
inline constexpr int MaxTechnicianLength = 200;
inline constexpr int MaxNoteLength = 4000;

// What the report needs beyond the converter's data as read.
struct CommissioningFacts {
    QDateTime madeAt;                        // the computer's wall clock (CurrentWallClock())
    QString technician;
    QString note;
    QString program;                         // "mv3konfig 1.0.0"
    QString link;                            // the link's text
    // The converter's clock as its own count of seconds at madeAt (moved on from its last read
    // by the time since); absent when never read. A count that is no date: clockNoDate.
    std::optional<qint64> converterClock;
    bool clockNoDate = false;
    // The profile the settings are compared with (absent: no comparison).
    std::optional<ConverterProfile> profile;
    QString profileName;
    // Each meter's freshness (its age on the converter's clock) at nowMs; without it a meter is
    // read when its block carried values.
    const MeterFreshness *freshness = nullptr;
    qint64 nowMs = 0;
    // The watch rules of this converter, or why they could not be read.
    QList<WatchRule> rules;
    QString rulesProblem;
    // The M-Bus counters of ConverterData hold a reading.
    bool countersRead = false;
    // The audit log's records of today (of any converter: the report keeps this one's), or why
    // the log could not be read.
    QList<AuditRecord> audit;
    QString auditProblem;
};

// The report of one converter: `data` and `asRead` (the settings read on the link in use, as a
// profile: a group never read is absent) as the converter was read to hold them.
ReportDocument CommissioningReport(const ConverterData &data, const ConverterProfile &asRead,
                                   const CommissioningFacts &facts);

// One converter of an inventory on the fleet's summary page.
struct FleetReportRow {
    QString name;
    QString link;
    uint32_t factoryNumber = 0;  // 0: not read
    QString firmware;
    QString outcome;
    QString file;                // its own report's file name ("" when none was made)
};
ReportDocument FleetReportSummary(const QList<FleetReportRow> &rows, const QDateTime &madeAt,
                                  const QString &technician, const QString &note, const QString &program);

// The word for a value never read, in the program's language.
QString UnreadText();
// The report's file name for a converter ("ataskaita-30505532-2026-12-14.pdf").
QString ReportFileName(uint32_t factoryNumber, const QDate &day);

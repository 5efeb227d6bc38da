#pragma once

#include <QList>
#include <QString>

// One kind of printout: a single bill (master = its header, detail = its lines) or a list
// report (master and detail both the list the calling window shows).
struct TReportKind {
    QString Name;         // "btCKJH"
    QString TemplateBase; // "采购进货"; empty for a kind that has no template
    bool IsBill = false;
    QString DetailSql; // bill kinds: the lines of the bill ":sCode", in line order
};

// The sixty-five kinds, btCKJH first, btSPLRCKSUM last.
const QList<TReportKind> &ReportKinds();
// Compared without regard to case; nullptr when unknown.
const TReportKind *FindReportKind(const QString &name);
// <appPath>/Reports/<base>.html; empty for a kind without a template. Whether the file exists is
// the caller's question (the report window answers a missing one with its own message).
QString ReportTemplatePath(const QString &appPath, const TReportKind &kind);

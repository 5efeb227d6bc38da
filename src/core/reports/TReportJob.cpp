/*
 * Builds report jobs for a bill or a list and renders or edits the job's template file. ForBill
 * and ForList look up the kind in the catalogue and assemble the TReportInput. Render reads the
 * template from disk on each call and fills it with that input, while RenderText, TemplateText and
 * SaveTemplate serve the designer. Failures come back as TResult messages rather than exceptions.
 */
#include "TReportJob.h"

#include "../catalogue/TBillTypes.h"
#include "../datastore/TQuery.h"
#include "../datastore/TGlobals.h"
#include "../shell/TMaker.h"
#include "../shell/Tdm.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace TReportTexts {

QString MissingOnOutput() {
    return QStringLiteral("报表文件不存在，请与软件开发商联系。(官方网站") + TMaker::WebAddress +
           QLatin1Char(')');
}

QString OutputFailed(const QString &reason) {
    return QStringLiteral("打印失败，调用打印进程出错，错误信息：") + reason +
           QStringLiteral("; 请与软件开发商联系。(官网") + TMaker::WebAddress + QLatin1Char(')');
}

QString AskSaveFaulty(const QString &fault) {
    return QStringLiteral("模版有错误：") + fault + QStringLiteral("\n仍然要保存吗？保存后打印时会报告这个错误。");
}

QString PdfSaved(const QString &fileName) {
    return QStringLiteral("报表已保存为 ") + fileName + QStringLiteral("。");
}

} // namespace TReportTexts

namespace {

// A kind the catalogue does not know: a job with no template, so the window says it is missing.
TReportKind Unknown(const QString &name) {
    TReportKind k;
    k.Name = name;
    return k;
}

} // namespace

TReportJob::TReportJob(const TReportKind &kind, TReportInput input, const QString &appPath)
    : FKind(kind), FInput(std::move(input)), FAppPath(appPath) {}

TResult TReportJob::ForBill(Tdm &dm, const QString &kindName, const QString &registerSql, const QString &code,
                            TReportJob *out) {
    const TReportKind *kind = FindReportKind(kindName);
    // A kind not in the catalogue, or a list kind, still yields a job with empty input and
    // Success, leaving the window to deal with its template.
    if (!kind || !kind->IsBill) {
        *out = TReportJob(kind ? *kind : Unknown(kindName), {}, dm.AppPath());
        return TResult::Success();
    }
    try {
        TReportInput input;
        // A false return means there is no bill with this code, reported as a warning; *out keeps
        // its old value then, as it does on a database error.
        if (!LoadBillReport(dm, *kind, registerSql, code, &input))
            return TResult::Warn(TBillTexts::PrintNotSaved);
        *out = TReportJob(*kind, std::move(input), dm.AppPath());
        return TResult::Success();
    } catch (const TDbError &e) {
        return TResult::Fail(TBillTexts::PrintReadFailed + e.Text());
    }
}

TResult TReportJob::ForList(Tdm &dm, const QString &kindName, const TReportDataSet &list, TReportJob *out,
                            const QString &conditions) {
    const TReportKind *kind = FindReportKind(kindName);
    TReportInput input;
    // The same list serves as both data sets, renamed to the standard names so that templates can
    // address either.
    input.Master = list;
    input.Master.Name = ReportMasterName;
    input.Detail = list;
    input.Detail.Name = ReportDetailName;
    input.Variables = StandardReportVariables(dm.Session(), int(list.Rows.size()));
    // The conditions text becomes the variable ReportConditions.
    input.Variables.append({QStringLiteral(" 岑渥软件变量"), QStringLiteral("ReportConditions"), conditions});
    // A list kind only: a bill's layout would print one list row as its header.
    *out = TReportJob(kind && !kind->IsBill ? *kind : Unknown(kindName), std::move(input), dm.AppPath());
    return TResult::Success();
}

QString TReportJob::TemplatePath() const {
    return ReportTemplatePath(FAppPath, FKind);
}

bool TReportJob::TemplateExists() const {
    const QString path = TemplatePath();
    // An empty path means the kind has no template, and QFileInfo::isFile rules out a directory.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

TResult TReportJob::Render(QString *html, TPageSetup *page) const {
    // Checked first, so a file removed while the window was open gives MissingOnOutput rather than
    // a read error.
    if (!TemplateExists())
        return TResult::Fail(TReportTexts::MissingOnOutput());
    try {
        // The template is re-read on every render, so edits saved to disk show at once.
        const TReportTemplate t = TReportTemplate::FromFile(TemplatePath());
        *html = t.Render(FInput);
        *page = t.Page();
        return TResult::Success();
    } catch (const TReportError &e) {
        return TResult::Fail(TReportTexts::OutputFailed(e.Text()));
    }
}

TResult TReportJob::RenderText(const QString &templateText, QString *html, TPageSetup *page) const {
    try {
        const TReportTemplate t = TReportTemplate::FromText(templateText);
        *html = t.Render(FInput);
        *page = t.Page();
        return TResult::Success();
    } catch (const TReportError &e) {
        // The designer gets the bare fault text, not wrapped as an output failure.
        return TResult::Fail(e.Text());
    }
}

QString TReportJob::TemplateText() const {
    QFile file(TemplatePath());
    // An unreadable file and an empty one both give an empty string.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TResult TReportJob::SaveTemplate(const QString &text) const {
    // QSaveFile writes to a temporary file and replaces the template only on commit, so a failed
    // write leaves the old template in place.
    QSaveFile file(TemplatePath());
    if (TemplatePath().isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 ||
        !file.commit())
        return TResult::Fail(QStringLiteral("模版保存失败：") + file.errorString());
    return {true, TReportTexts::TemplateSaved, TMsgKind::Info};
}

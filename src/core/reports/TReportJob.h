#pragma once

class Tdm;

#include "../datastore/TResult.h"
#include "TReportData.h"
#include "TReportKinds.h"
#include "TReportTemplate.h"

#include <QString>

// The messages of the report window "报表输出".
namespace TReportTexts {
inline const QString WindowTitle = QStringLiteral("报表输出");
inline const QString ListItem = QStringLiteral("报表模版");
inline const QString ListTitle = QStringLiteral("报表名称");
// Asked for before the window opens.
inline const QString MissingTemplate = QStringLiteral("报表文件不存在，请联系软件开发商。");
// The file went away while the window was open.
QString MissingOnOutput();
// The engine failed (a broken template, no printer, a file that cannot be written).
QString OutputFailed(const QString &reason);
inline const QString DesignWarning = QStringLiteral(
    "报表模版决定了打印出来的格式。不熟悉报表模版（HTML 标记、方括号中的字段与表达式）的人员请不要修改，"
    "以免单据无法正常打印。修改前建议先备份 Reports 文件夹中的模版文件。");
inline const QString NoPrinter =
    QStringLiteral("本机没有安装打印机，请先安装打印机，或选择“预览打印”后导出PDF。");
inline const QString TemplateSaved = QStringLiteral("模版已保存。");
inline const QString AskSaveChanged = QStringLiteral("模版已修改，是否保存？");
// Saving a template that does not render: the fault, and whether to save all the same.
QString AskSaveFaulty(const QString &fault);
QString PdfSaved(const QString &fileName);
} // namespace TReportTexts

// How the report window produces its output.
enum class TReportOutput { Preview, Print, Design };

// One printout as the report window holds it: the kind, its two data sets with the variables,
// and the template file beside the program. No widgets: the window renders what this fills in.
class TReportJob {
public:
    TReportJob() = default;
    TReportJob(const TReportKind &kind, TReportInput input, const QString &appPath);

    // The register's way in: the bill with this code, read with the register's statement
    // ("SELECT * FROM CKJH") and the kind's line statement. Fails with the messages of the bill
    // windows when there is no such bill or the database cannot be read; an unknown kind fails
    // as a missing template.
    static TResult ForBill(Tdm &dm, const QString &kindName, const QString &registerSql, const QString &code,
                           TReportJob *out);
    // A list report: master and detail are both the list the calling window shows; conditions
    // (the period and what was chosen, TQueryReport::ConditionsText) print as [ReportConditions].
    static TResult ForList(Tdm &dm, const QString &kindName, const TReportDataSet &list, TReportJob *out,
                           const QString &conditions = {});

    const TReportKind &Kind() const { return FKind; }
    const TReportInput &Input() const { return FInput; }
    // The template's file; empty for a kind that has none.
    QString TemplatePath() const;
    bool TemplateExists() const;

    // The template as it is on disk now, filled in. Fails with TReportTexts::MissingOnOutput
    // when the file is gone, TReportTexts::OutputFailed when it cannot be read or filled.
    TResult Render(QString *html, TPageSetup *page) const;
    // The same for a template text being edited (the designer's preview).
    TResult RenderText(const QString &templateText, QString *html, TPageSetup *page) const;
    // The template file's text (empty when it cannot be read), and writing it back whole.
    QString TemplateText() const;
    TResult SaveTemplate(const QString &text) const;

private:
    TReportKind FKind;
    TReportInput FInput;
    QString FAppPath;
};

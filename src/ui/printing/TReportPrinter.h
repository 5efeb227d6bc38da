#pragma once

#include "reports/TReportTemplate.h"

#include <QFont>
#include <QPageLayout>
#include <QString>

class QPrinter;

// Output of a filled report template: the HTML laid out by QTextDocument on the template's
// paper, page after page, with the footer of the page set-up at the foot of each page.

// The page set-up as Qt's page layout (A4 and A5 as the named sizes, other sizes as custom ones).
QPageLayout ReportPageLayout(const TPageSetup &page);
// Sets the printer's page layout from the page set-up and prints every page (a real printer, the
// printer of a preview, or a PDF file the printer was pointed to). Throws TReportError when the
// printer cannot be started.
void PrintReport(const QString &html, const TPageSetup &page, QPrinter *printer);
// The report as a PDF file; false with the reason in *error when the file cannot be written.
bool WriteReportPdf(const QString &html, const TPageSetup &page, const QString &pdfPath, QString *error);
// The font reports are set in: the program's font when it has Chinese, else the first Chinese
// font installed (without one, a PDF silently loses every Chinese character).
QFont ReportFont();

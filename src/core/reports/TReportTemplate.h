#pragma once

#include "TReportData.h"

#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <stdexcept>

// The paper of a report, from <meta name="page" content="size=A4; orientation=portrait;
// margins=15,12,15,12"> and <meta name="footer" content="第 [Page] 页 / 共 [Pages] 页">.
// The size is width x height of the sheet as it is fed; landscape turns it.
struct TPageSetup {
    QSizeF SizeMm{210, 297};
    bool Landscape = false;
    QMarginsF MarginsMm{15, 12, 15, 12}; // left, top, right, bottom
    QString Footer; // printed at the foot of every page; [Page] and [Pages] are filled in there
};

// A template that cannot be read, parsed or filled; the text names the fault and, where there is
// one, the line of the template.
class TReportError : public std::runtime_error {
public:
    explicit TReportError(const QString &text) : std::runtime_error(text.toStdString()), FText(text) {}
    const QString &Text() const { return FText; }

private:
    QString FText;
};

// A report template: HTML as QTextDocument renders it, with expressions in square brackets and
// bands (elements marked data-band="detail|pad|columns|columnsums") that repeat per detail row,
// per padding line and per detail column. Parsed once; rendering fills in the data.
class TReportTemplate {
public:
    static TReportTemplate FromText(const QString &text); // throws TReportError
    static TReportTemplate FromFile(const QString &path); // throws TReportError (UTF-8 file)

    const TPageSetup &Page() const;
    QString Source() const;
    // The HTML for QTextDocument, every expression and band expanded. Throws TReportError.
    QString Render(const TReportInput &input) const;

    struct TData;

private:
    std::shared_ptr<const TData> FData;
};

#pragma once

#include "TPageSetup.h"
#include "TReportData.h"
#include "TReportError.h"

#include <QString>
#include <memory>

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

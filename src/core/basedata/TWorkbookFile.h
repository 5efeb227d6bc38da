#pragma once

#include "TWorkbook.h"

#include <QString>
#include <memory>

// A spreadsheet file opened for reading: the legacy .xls or the newer .xlsx, chosen by the
// file's content, not its name.
namespace TWorkbookFile {

// nullptr with the reason in error when the file cannot be read as a workbook.
std::unique_ptr<TWorkbook> Open(const QString &fileName, QString *error);

} // namespace TWorkbookFile

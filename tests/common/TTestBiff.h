#pragma once

#include "basedata/TWorkbook.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Excel 97-2003 workbooks built record by record for the readers' tests: what our own writer
// never writes (formulas, RK numbers, date formats, a size record that is too small, a stream
// small enough for the compound file's mini stream), laid out as Excel lays them out.
namespace TTestBiff {

QByteArray Record(quint16 type, const QByteArray &data);

// Cell records; xf is the index of a cell format (15 is the first one of Workbook()).
QByteArray Number(int row, int col, double value, int xf = 15);
QByteArray Rk(int row, int col, quint32 rk, int xf = 15);
QByteArray MulRk(int row, int col, const QList<quint32> &rks, int xf = 15);
QByteArray LabelSst(int row, int col, int index, int xf = 15);
QByteArray Label(int row, int col, const QString &text, int xf = 15);
QByteArray BoolErr(int row, int col, int value, bool error, int xf = 15);
// A formula (1+2) with the value Excel cached for it; a text result comes in a STRING record.
QByteArray FormulaNumber(int row, int col, double value, int xf = 15);
QByteArray FormulaText(int row, int col, const QString &text, int xf = 15);
QByteArray FormulaBool(int row, int col, bool value, int xf = 15);
QByteArray FormulaError(int row, int col, int code, int xf = 15);
QByteArray Dimensions(int rows, int cols);
// Where the first record of the type starts in a stream; -1 when there is none.
qsizetype Find(const QByteArray &stream, quint16 type);

struct TSheet {
    QString Name;
    QByteArray Cells; // cell records, DIMENSIONS first if wanted
};
struct TBook {
    QStringList Strings;                // the shared strings
    QList<QPair<int, QString>> Formats; // number formats (index, pattern)
    QList<int> CellFormats;             // the format index of each cell format from xf 15 on
    bool Date1904 = false;
    QByteArray Globals; // further records of the workbook globals, right after its BOF
    QList<TSheet> Sheets;
};
// The workbook stream: the globals (with the fifteen style formats Excel always writes, then the
// cell formats), the sheets after them.
QByteArray Stream(const TBook &book);
// An Excel 5.0/95 stream (BIFF5, texts of one byte in the code page 1252) with the sheets given,
// their cells from Biff5Label, Number and Biff5Dimensions; as Excel 95 stores it, under "Book".
QByteArray Biff5Stream(const QList<TSheet> &sheets);
QByteArray Biff5Label(int row, int col, const QString &text, int xf = 15);
QByteArray Biff5Dimensions(int rows, int cols);
// The stream in a compound file under the name given; a stream shorter than 4096 bytes goes in
// the mini stream, as the format requires.
QByteArray CompoundFile(const QByteArray &stream, const QString &name = QStringLiteral("Workbook"));

// A sheet as the tests compare it: the titles, then a line per row, the cells between '|' and
// "<null>" for a cell without a value.
QStringList Lines(const TSheetTable &table);
// FreeXL's reading of a sheet, shaped as the program's readers shape theirs; false with the reason.
bool ReadWithFreeXL(const QString &file, int sheet, TSheetTable &table, QString *error);

} // namespace TTestBiff

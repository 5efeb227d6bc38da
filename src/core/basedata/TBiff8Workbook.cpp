#include "TBiff8Workbook.h"

#include "TSheetBuilder.h"

#include <QBitArray>
#include <QDate>
#include <QFile>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

const QString NotValid = QStringLiteral("不是有效的 Excel 97-2003 工作簿：%1");
const QString Broken = QStringLiteral("文件结构已损坏（%1），文件可能不完整。");

quint16 U16(const char *p) {
    return qFromLittleEndian<quint16>(p);
}
quint32 U32(const char *p) {
    return qFromLittleEndian<quint32>(p);
}
// A size of 64 bits, where one past what a qint64 holds counts as the largest.
qint64 Size64(const char *p) {
    return qint64(qMin<quint64>(qFromLittleEndian<quint64>(p), quint64(std::numeric_limits<qint64>::max())));
}

// 16-bit characters as the file stores them (little-endian), or 8-bit ones (the high bytes left out).
QString Characters(const char *p, qsizetype count, bool wide) {
    if (!wide)
        return QString::fromLatin1(p, count);
    QString s(count, Qt::Uninitialized);
    qFromLittleEndian<quint16>(p, count, s.data());
    return s;
}

// ---------------------------------------------------------------------------------------------
// The compound file around the workbook stream: a small file system of sectors chained through
// a table (the FAT); streams shorter than the cut-off live in a mini stream of 64-byte sectors.

constexpr quint32 EndOfChain = 0xFFFFFFFE;

class TCompoundFile {
public:
    explicit TCompoundFile(QByteArrayView file) : F(file) {}

    static bool Signed(QByteArrayView file) {
        return file.size() >= 8 && file.first(8) == QByteArray::fromHex("D0CF11E0A1B11AE1");
    }
    // Empty when the structure holds together, otherwise what is wrong with it.
    QString Read();
    struct TEntry {
        bool Found = false;
        quint32 Start = 0;
        qint64 Size = 0;
    };
    TEntry Find(const QString &name) const;
    // The stream's bytes: empty when they could be read, otherwise what is wrong.
    QString Stream(const TEntry &entry, QByteArray &out) const;

private:
    QString Chain(quint32 start, qint64 size, QByteArray &out) const;
    QString MiniChain(quint32 start, qint64 size, QByteArray &out) const;
    QString Table(quint32 start, qint64 size, QList<quint32> &table) const;

    QByteArrayView F;
    int FSectorSize = 512;
    quint32 FSectors = 0; // whole or partial sectors after the header
    bool FVersion4 = false;
    quint32 FMiniCutoff = 4096;
    QList<quint32> FFat;
    QList<quint32> FMiniFat;
    QByteArray FMiniStream;
    QByteArray FDirectory;
};

QString TCompoundFile::Read() {
    if (F.size() < 512)
        return Broken.arg(QStringLiteral("文件头不完整"));
    const char *h = F.data();
    const int shift = U16(h + 0x1E);
    if ((shift != 9 && shift != 12) || U16(h + 0x20) != 6)
        return Broken.arg(QStringLiteral("扇区大小不对"));
    FSectorSize = 1 << shift;
    FVersion4 = shift == 12;
    FSectors = quint32(qMax<qint64>(0, (F.size() - 1) / FSectorSize)); // sector 0 follows the header
    FMiniCutoff = U32(h + 0x38);

    // The sectors of the FAT: 109 named in the header, the rest in a chain of DIFAT sectors.
    const quint32 fatSectors = U32(h + 0x2C);
    if (fatSectors > FSectors)
        return Broken.arg(QStringLiteral("扇区表比文件还大"));
    QList<quint32> fatAt;
    for (int i = 0; i < 109 && quint32(fatAt.size()) < fatSectors; ++i)
        fatAt << U32(h + 0x4C + 4 * i);
    quint32 difat = U32(h + 0x44);
    QBitArray seen(qsizetype(FSectors), false);
    const int perSector = FSectorSize / 4;
    while (quint32(fatAt.size()) < fatSectors) {
        if (difat >= FSectors || seen.testBit(int(difat)))
            return Broken.arg(QStringLiteral("扇区表的索引断开"));
        seen.setBit(int(difat));
        const char *d = F.data() + qint64(difat + 1) * FSectorSize;
        if (F.size() < qint64(difat + 2) * FSectorSize)
            return Broken.arg(QStringLiteral("扇区表的索引越出文件"));
        for (int i = 0; i < perSector - 1 && quint32(fatAt.size()) < fatSectors; ++i)
            fatAt << U32(d + 4 * i);
        difat = U32(d + 4 * (perSector - 1));
    }
    FFat.reserve(qsizetype(fatSectors) * perSector);
    for (quint32 s : fatAt) {
        if (s >= FSectors || F.size() < qint64(s + 2) * FSectorSize)
            return Broken.arg(QStringLiteral("扇区表越出文件"));
        for (int i = 0; i < perSector; ++i)
            FFat << U32(F.data() + qint64(s + 1) * FSectorSize + 4 * i);
    }

    // The directory has no size of its own: its chain runs to its end.
    if (QString problem = Chain(U32(h + 0x30), -1, FDirectory); !problem.isEmpty())
        return problem;
    if (FDirectory.size() < 128 || FDirectory[66] != 5)
        return Broken.arg(QStringLiteral("目录已损坏"));
    const char *root = FDirectory.constData();
    const qint64 miniSize = FVersion4 ? Size64(root + 120) : U32(root + 120);
    const quint32 miniFatSectors = U32(h + 0x40);
    if (miniSize > 0) {
        if (QString problem = Chain(U32(root + 116), miniSize, FMiniStream); !problem.isEmpty())
            return problem;
        if (QString problem = Table(U32(h + 0x3C), qint64(miniFatSectors) * FSectorSize, FMiniFat);
            !problem.isEmpty())
            return problem;
    }
    return {};
}

// The bytes of a chain of sectors, size of them (-1: to the chain's end).
QString TCompoundFile::Chain(quint32 start, qint64 size, QByteArray &out) const {
    out.clear();
    if (size > qint64(FSectors) * FSectorSize)
        return Broken.arg(QStringLiteral("数据流比文件还大"));
    QBitArray seen(qsizetype(FSectors), false);
    quint32 s = start;
    while (size < 0 ? s != EndOfChain : out.size() < size) {
        if (s >= FSectors || s >= quint32(FFat.size()))
            return Broken.arg(QStringLiteral("扇区链断开"));
        if (seen.testBit(int(s)))
            return Broken.arg(QStringLiteral("扇区链循环"));
        seen.setBit(int(s));
        const qint64 at = qint64(s + 1) * FSectorSize;
        const qint64 want = size < 0 ? FSectorSize : qMin<qint64>(FSectorSize, size - out.size());
        if (at + want > F.size())
            return Broken.arg(QStringLiteral("扇区越出文件"));
        out.append(F.data() + at, want);
        s = FFat[s];
    }
    return {};
}

QString TCompoundFile::MiniChain(quint32 start, qint64 size, QByteArray &out) const {
    out.clear();
    constexpr int mini = 64;
    const quint32 sectors = quint32(FMiniStream.size() / mini);
    QBitArray seen(qsizetype(sectors), false);
    quint32 s = start;
    while (out.size() < size) {
        if (s >= sectors || s >= quint32(FMiniFat.size()))
            return Broken.arg(QStringLiteral("小扇区链断开"));
        if (seen.testBit(int(s)))
            return Broken.arg(QStringLiteral("小扇区链循环"));
        seen.setBit(int(s));
        out.append(FMiniStream.constData() + qint64(s) * mini, qMin<qint64>(mini, size - out.size()));
        s = FMiniFat[s];
    }
    return {};
}

QString TCompoundFile::Table(quint32 start, qint64 size, QList<quint32> &table) const {
    QByteArray bytes;
    if (QString problem = Chain(start, size, bytes); !problem.isEmpty())
        return problem;
    table.clear();
    table.reserve(bytes.size() / 4);
    for (qsizetype i = 0; i + 4 <= bytes.size(); i += 4)
        table << U32(bytes.constData() + i);
    return {};
}

TCompoundFile::TEntry TCompoundFile::Find(const QString &name) const {
    for (qsizetype at = 0; at + 128 <= FDirectory.size(); at += 128) {
        const char *e = FDirectory.constData() + at;
        const int length = U16(e + 64) / 2 - 1; // in characters, without the closing NUL
        if (e[66] == 2 && length >= 1 && length <= 31 &&
            Characters(e, length, true).compare(name, Qt::CaseInsensitive) == 0)
            return {true, U32(e + 116), FVersion4 ? Size64(e + 120) : U32(e + 120)};
    }
    return {};
}

QString TCompoundFile::Stream(const TEntry &entry, QByteArray &out) const {
    return entry.Size < FMiniCutoff ? MiniChain(entry.Start, entry.Size, out)
                                    : Chain(entry.Start, entry.Size, out);
}

// ---------------------------------------------------------------------------------------------
// BIFF8 records: a type, a length of at most 8224 bytes, the data.

enum : quint16 {
    RecFormula = 0x0006,
    RecEof = 0x000A,
    RecDateMode = 0x0022,
    RecFilePass = 0x002F,
    RecContinue = 0x003C,
    RecBoundSheet = 0x0085,
    RecMulRk = 0x00BD,
    RecXf = 0x00E0,
    RecSst = 0x00FC,
    RecLabelSst = 0x00FD,
    RecNumber = 0x0203,
    RecLabel = 0x0204,
    RecBoolErr = 0x0205,
    RecString = 0x0207,
    RecRk = 0x027E,
    RecFormat = 0x041E,
    RecBof = 0x0809,
};

struct TRecord {
    quint16 Type = 0;
    QByteArrayView Data;
};

// The records of the stream from an offset on.
class TRecords {
public:
    TRecords(const QByteArray &stream, qint64 at) : FStream(stream), FAt(at) {}
    // False at the stream's end, or at a record cut short (Truncated()).
    bool Next(TRecord &r) {
        if (FAt + 4 > FStream.size())
            return false;
        const char *p = FStream.constData() + FAt;
        const quint16 size = U16(p + 2);
        if (FAt + 4 + size > FStream.size()) {
            FTruncated = true;
            return false;
        }
        r.Type = U16(p);
        r.Data = QByteArrayView(p + 4, size);
        FAt += 4 + size;
        return true;
    }
    // The record after the current one, when it has that type.
    bool NextIs(quint16 type) const {
        return FAt + 4 <= FStream.size() && U16(FStream.constData() + FAt) == type;
    }
    bool Truncated() const { return FTruncated; }
    qint64 At() const { return FAt; }

private:
    const QByteArray &FStream;
    qint64 FAt;
    bool FTruncated = false;
};

// A record's data together with its CONTINUE records', read as one: characters cut at a record's
// end go on after a byte that tells how the rest of them is stored.
class TContinued {
public:
    explicit TContinued(QList<QByteArrayView> parts) : FParts(std::move(parts)) {}

    bool AtEnd() {
        while (FPart < FParts.size() && FAt == FParts[FPart].size()) {
            ++FPart;
            FAt = 0;
        }
        return FPart >= FParts.size();
    }
    // n bytes into out, or past them when out is nullptr.
    bool Raw(qint64 n, char *out) {
        while (n > 0) {
            if (AtEnd())
                return false;
            const qint64 take = qMin(n, FParts[FPart].size() - FAt);
            if (out) {
                std::memcpy(out, FParts[FPart].data() + FAt, size_t(take));
                out += take;
            }
            FAt += take;
            n -= take;
        }
        return true;
    }
    bool U8(quint8 &v) { return Raw(1, reinterpret_cast<char *>(&v)); }
    bool U16(quint16 &v) {
        char b[2];
        if (!Raw(2, b))
            return false;
        v = ::U16(b);
        return true;
    }
    bool U32(quint32 &v) {
        char b[4];
        if (!Raw(4, b))
            return false;
        v = ::U32(b);
        return true;
    }
    bool Chars(int count, bool wide, QString &out) {
        out.clear();
        out.reserve(count);
        while (count > 0) {
            if (FPart >= FParts.size())
                return false;
            if (FAt == FParts[FPart].size()) {
                ++FPart;
                FAt = 0;
                if (FPart >= FParts.size() || FParts[FPart].isEmpty())
                    return false;
                wide = FParts[FPart][0] & 1;
                FAt = 1;
                continue;
            }
            const int size = wide ? 2 : 1;
            const qint64 take = qMin<qint64>(count, (FParts[FPart].size() - FAt) / size);
            if (take == 0)
                return false; // half a character at a record's end
            out += Characters(FParts[FPart].data() + FAt, take, wide);
            FAt += take * size;
            count -= int(take);
        }
        return true;
    }
    // A string of the shared string table: character count, flags, the optional counts of
    // formatting runs and of phonetic data, the characters, then those two.
    bool RichString(QString &out) {
        quint16 count = 0;
        quint8 flags = 0;
        quint16 runs = 0;
        quint32 phonetic = 0;
        if (!U16(count) || !U8(flags))
            return false;
        if ((flags & 0x08) && !U16(runs))
            return false;
        if ((flags & 0x04) && !U32(phonetic))
            return false;
        return Chars(count, flags & 0x01, out) && Raw(qint64(runs) * 4, nullptr) && Raw(phonetic, nullptr);
    }

private:
    QList<QByteArrayView> FParts;
    qsizetype FPart = 0;
    qint64 FAt = 0;
};

// A record with its CONTINUE records after it.
QList<QByteArrayView> WithContinues(TRecords &records, QByteArrayView first) {
    QList<QByteArrayView> parts{first};
    TRecord r;
    while (records.NextIs(RecContinue) && records.Next(r))
        parts << r.Data;
    return parts;
}

// XLUnicodeString within one record: character count, flags, characters.
bool ShortText(QByteArrayView d, qsizetype at, bool byteCount, QString &out) {
    const int head = byteCount ? 2 : 3;
    if (at + head > d.size())
        return false;
    const int count = byteCount ? quint8(d[at]) : U16(d.data() + at);
    const bool wide = d[at + head - 1] & 1;
    if (at + head + qint64(count) * (wide ? 2 : 1) > d.size())
        return false;
    out = Characters(d.data() + at + head, count, wide);
    return true;
}

QString ErrorText(int code) {
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    default:
        return QStringLiteral("#N/A");
    }
}

// The number an RK record packs in 32 bits: an integer or the high half of a double, perhaps
// a hundredfold.
double RkValue(quint32 rk) {
    double v;
    if (rk & 0x02) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 0x01) ? v / 100 : v;
}

// A pattern shows a date or a time by its letters, as FreeXL tells them: y, m, d and h for a
// date with its time; y and m, or m and d, for a date; h and m, or m and s, for a time.
TBiff8Workbook::TDateKind KindOfPattern(const QString &pattern) {
    int y = 0, m = 0, d = 0, h = 0, s = 0;
    for (QChar c : pattern) {
        switch (c.toLower().unicode()) {
        case u'y':
            ++y;
            break;
        case u'm':
            ++m;
            break;
        case u'd':
            ++d;
            break;
        case u'h':
            ++h;
            break;
        case u's':
            ++s;
            break;
        default:
            break;
        }
    }
    using K = TBiff8Workbook::TDateKind;
    if (y && m && d && h)
        return K::DateTime;
    if ((y && m) || (m && d))
        return K::Date;
    if ((h && m) || (m && s))
        return K::Time;
    return K::None;
}

// Day count as the 1900 system counts it (with the 29 February 1900 that never was, as Lotus
// 1-2-3 counted it) or the 1904 one; a count below 1 is the first day.
QString DateText(double whole, bool from1904) {
    const qint64 days = whole < 1 ? 0 : qint64(whole) - 1;
    if (from1904)
        return QDate(1904, 1, 2).addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
    if (days == 59)
        return QStringLiteral("1900-02-29");
    return QDate(1900, 1, 1).addDays(days > 59 ? days - 1 : days).toString(QStringLiteral("yyyy-MM-dd"));
}

QString TimeText(double fraction) {
    const long seconds = std::lround(fraction * 86400.0);
    return QString::asprintf("%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

} // namespace

TBiff8Workbook::TOpened TBiff8Workbook::Open(const QString &fileName, std::unique_ptr<TBiff8Workbook> &book,
                                             QString *error) {
    auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return TOpened::Refused;
    };
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return refuse(f.errorString());
    // Mapped, not read: only the workbook stream is copied out of the file.
    const uchar *mapped = f.size() > 0 ? f.map(0, f.size()) : nullptr;
    QByteArray read;
    if (!mapped && f.size() > 0)
        read = f.readAll();
    const QByteArrayView file = mapped ? QByteArrayView(mapped, f.size()) : QByteArrayView(read);
    if (!TCompoundFile::Signed(file))
        return TOpened::NotBiff8;
    TCompoundFile cf(file);
    if (const QString problem = cf.Read(); !problem.isEmpty())
        return refuse(NotValid.arg(problem));
    // Excel 5.0/95 names its stream "Book"; what the stream holds tells the version, not its name.
    TCompoundFile::TEntry stream = cf.Find(QStringLiteral("Workbook"));
    if (!stream.Found)
        stream = cf.Find(QStringLiteral("Book"));
    if (!stream.Found)
        return refuse(NotValid.arg(QStringLiteral("文件中没有工作簿数据。")));
    if (stream.Size > MaxStreamBytes)
        return refuse(
            QStringLiteral("工作簿数据大于 %1 MB，不能读取（文件已损坏，或者不是正常的 Excel 工作簿）。")
                .arg(MaxStreamBytes >> 20));
    auto b = std::unique_ptr<TBiff8Workbook>(new TBiff8Workbook);
    if (const QString problem = cf.Stream(stream, b->FStream); !problem.isEmpty())
        return refuse(NotValid.arg(problem));
    // The first record tells the version: 0x0600 is Excel 97-2003.
    if (b->FStream.size() < 8 || U16(b->FStream.constData()) != RecBof)
        return refuse(NotValid.arg(QStringLiteral("工作簿数据的开头已损坏。")));
    if (U16(b->FStream.constData() + 4) != 0x0600)
        return TOpened::NotBiff8;
    if (const QString problem = b->ReadGlobals(); !problem.isEmpty())
        return refuse(problem);
    book = std::move(b);
    return TOpened::Book;
}

QString TBiff8Workbook::ReadGlobals() {
    TRecords records(FStream, 0);
    TRecord r;
    records.Next(r); // the BOF
    bool ended = false;
    while (!ended && records.Next(r)) {
        const QByteArrayView d = r.Data;
        switch (r.Type) {
        case RecEof:
            ended = true;
            break;
        case RecFilePass:
            return QStringLiteral(
                "工作簿设有打开密码（已加密），不能读取。请在 Excel 中取消密码并保存后再导入。");
        case RecDateMode:
            F1904 = d.size() >= 2 && U16(d.data()) != 0;
            break;
        case RecFormat: {
            QString pattern;
            if (d.size() >= 2 && ShortText(d, 2, false, pattern))
                if (const TDateKind kind = KindOfPattern(pattern); kind != TDateKind::None)
                    FDateFormats.insert(U16(d.data()), kind);
            break;
        }
        case RecXf:
            if (d.size() >= 4)
                FXfFormats << U16(d.data() + 2);
            break;
        case RecBoundSheet: {
            QString name;
            if (d.size() < 6 || !ShortText(d, 6, true, name))
                return NotValid.arg(QStringLiteral("工作表的名称已损坏。"));
            FSheets.append({name, U32(d.data())});
            break;
        }
        case RecSst: {
            if (d.size() < 8)
                return NotValid.arg(QStringLiteral("共享字符串表已损坏。"));
            const quint32 count = U32(d.data() + 4);
            TContinued sst(WithContinues(records, d.sliced(8)));
            // A count larger than the table can hold is not believed; the strings there are read.
            FShared.reserve(qMin<qint64>(count, FStream.size() / 3));
            for (quint32 i = 0; i < count && !sst.AtEnd(); ++i) {
                QString s;
                if (!sst.RichString(s))
                    return NotValid.arg(QStringLiteral("共享字符串表已损坏。"));
                FShared << s;
            }
            break;
        }
        default:
            break;
        }
    }
    if (!ended)
        return NotValid.arg(QStringLiteral("工作簿数据不完整（文件已被截断或损坏）。"));
    return {};
}

QStringList TBiff8Workbook::SheetNames() const {
    QStringList names;
    for (const TSheetEntry &s : FSheets)
        names << s.Name;
    return names;
}

TBiff8Workbook::TDateKind TBiff8Workbook::DateKindOfXf(int xf) const {
    if (xf < 0 || xf >= FXfFormats.size())
        return TDateKind::None;
    const int format = FXfFormats[xf];
    switch (format) {
    case 14:
    case 15:
    case 16:
    case 17:
        return TDateKind::Date;
    case 18:
    case 19:
    case 20:
    case 21:
    case 45:
    case 46:
    case 47:
        return TDateKind::Time;
    case 22:
        return TDateKind::DateTime;
    default:
        return FDateFormats.value(format, TDateKind::None);
    }
}

QVariant TBiff8Workbook::NumberCell(double value, int xf) const {
    const TDateKind kind = DateKindOfXf(xf);
    // Past 9999-12-31 no date can be shown: the number stays.
    if (kind == TDateKind::None || !std::isfinite(value) || value >= 2958466.0)
        return value;
    const double whole = std::floor(value);
    switch (kind) {
    case TDateKind::Date:
        return DateText(whole, F1904);
    case TDateKind::DateTime:
        return QString(DateText(whole, F1904) + QLatin1Char(' ') + TimeText(value - whole));
    default:
        return TimeText(value - whole);
    }
}

bool TBiff8Workbook::ReadSheet(const QString &name, TSheetTable &table, QString *error,
                               const TProgress &progress) {
    table = {};
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const qsizetype index = SheetNames().indexOf(name);
    if (index < 0)
        return fail(QStringLiteral("工作簿中没有工作表“%1”。").arg(name));
    const qint64 start = FSheets[index].Offset;
    if (start + 8 > FStream.size() || U16(FStream.constData() + start) != RecBof)
        return fail(QStringLiteral("工作表“%1”已损坏：找不到它的开头（文件已损坏）。").arg(name));
    const qint64 total = FStream.size() - start;
    auto damaged = [&](int row) {
        return fail(QStringLiteral("工作表“%1”已损坏：第 %2 行的单元格记录不完整。").arg(name).arg(row + 1));
    };

    TSheetBuilder sheet;
    TRecords records(FStream, start);
    TRecord r;
    int depth = 0;    // charts within the sheet have a BOF and EOF of their own
    int textRow = -1; // a formula whose text result comes in the next STRING record
    int textCol = -1;
    qint64 counted = 0;
    while (records.Next(r)) {
        if (progress && ++counted % 4096 == 0 && !progress(records.At() - start, total))
            return fail(QStringLiteral("已取消。"));
        if (r.Type == RecBof) {
            ++depth;
            continue;
        }
        if (r.Type == RecEof) {
            if (--depth == 0)
                break;
            continue;
        }
        if (depth != 1)
            continue;
        const QByteArrayView d = r.Data;
        const char *p = d.data();
        const int row = d.size() >= 2 ? U16(p) : 0;
        const int col = d.size() >= 4 ? U16(p + 2) : 0;
        const int xf = d.size() >= 6 ? U16(p + 4) : 0;
        switch (r.Type) {
        case RecLabelSst:
            if (d.size() < 10)
                return damaged(row);
            if (const quint32 i = U32(p + 6); i < quint32(FShared.size()))
                sheet.Add(row, col, FShared[i]);
            break;
        case RecLabel: {
            QString text;
            if (!ShortText(d, 6, false, text))
                return damaged(row);
            sheet.Add(row, col, text);
            break;
        }
        case RecNumber: {
            if (d.size() < 14)
                return damaged(row);
            double v;
            const quint64 bits = qFromLittleEndian<quint64>(p + 6);
            std::memcpy(&v, &bits, 8);
            sheet.Add(row, col, NumberCell(v, xf));
            break;
        }
        case RecRk:
            if (d.size() < 10)
                return damaged(row);
            sheet.Add(row, col, NumberCell(RkValue(U32(p + 6)), xf));
            break;
        case RecMulRk:
            // Row, first column, then a format and a number for each column, the last column.
            for (qsizetype at = 4, c = col; at + 6 <= d.size() - 2; at += 6, ++c)
                sheet.Add(row, int(c), NumberCell(RkValue(U32(p + at + 2)), U16(p + at)));
            break;
        case RecBoolErr:
            if (d.size() < 8)
                return damaged(row);
            if (p[7])
                sheet.Add(row, col, ErrorText(quint8(p[6])));
            else
                sheet.Add(row, col, double(p[6] != 0));
            break;
        case RecFormula: {
            if (d.size() < 20)
                return damaged(row);
            // The last value Excel computed: a number, or a marker for a text, a truth value, an
            // error or an empty text.
            if (U16(p + 12) != 0xFFFF) {
                double v;
                const quint64 bits = qFromLittleEndian<quint64>(p + 6);
                std::memcpy(&v, &bits, 8);
                sheet.Add(row, col, NumberCell(v, xf));
                break;
            }
            switch (p[6]) {
            case 0:
                textRow = row;
                textCol = col;
                break;
            case 1:
                sheet.Add(row, col, double(p[8] != 0));
                break;
            case 2:
                sheet.Add(row, col, ErrorText(quint8(p[8])));
                break;
            default:
                sheet.Add(row, col, QStringLiteral(""));
                break;
            }
            break;
        }
        case RecString: {
            TContinued text(WithContinues(records, d));
            quint16 count = 0;
            quint8 flags = 0;
            QString s;
            if (!text.U16(count) || !text.U8(flags) || !text.Chars(count, flags & 0x01, s))
                return damaged(textRow);
            if (textRow >= 0)
                sheet.Add(textRow, textCol, s);
            textRow = textCol = -1;
            break;
        }
        default:
            break;
        }
    }
    if (depth != 0)
        return fail(QStringLiteral("工作表“%1”已损坏：记录不完整（文件已被截断或损坏）。").arg(name));
    table = sheet.Take();
    if (progress)
        progress(total, total);
    return true;
}

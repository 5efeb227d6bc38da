/*
 * Reads and writes INI files by parsing the whole file into a list of sections, each with entries
 * in order and an index of lower-cased keys, and by writing the whole list back. Every read calls
 * Load, which parses the file again unless Hold has kept a parse in FHeld. Every write loads,
 * changes the list and hands it to Save, which rewrites the file and refreshes the kept parse if
 * there is one.
 */
#include "TIniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

TIniFile::TIniFile(const QString &fileName) : FFileName(fileName) {}

bool TIniFile::Exists() const { return QFileInfo::exists(FFileName); }

void TIniFile::Hold() {
    // Clearing first is needed because Load returns the kept copy whenever one exists; without it
    // Hold would read nothing new from disk.
    FHeld.reset();
    FHeld = Load();
}

void TIniFile::TSection::Set(const QString &key, const QString &value) {
    const QString k = key.toLower();
    const auto it = Index.constFind(k);
    // The index holds the entry's position, so the first spelling of a key stays: writing "Name"
    // after "NAME" keeps the key text NAME with the new value.
    if (it == Index.constEnd()) {
        Index.insert(k, int(Entries.size()));
        Entries.append({key, value});
    } else {
        Entries[*it].Value = value; // the first occurrence keeps its place, the last value wins
    }
}

QList<TIniFile::TSection> TIniFile::Load() const {
    if (FHeld)
        return *FHeld;
    QList<TSection> sections;
    QHash<QString, int> sectionIndex;
    QFile f(FFileName);
    if (!f.open(QIODevice::ReadOnly))
        return sections;
    QByteArray bytes = f.readAll();
    f.close();
    // Files are written as UTF-8; a file from elsewhere in the legacy code page still reads.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder keeps no state between calls, so hasError speaks of this buffer only; any
    // invalid UTF-8 makes the whole file read as GB18030, or as Latin-1 where that codec is
    // missing.
    QString text = utf8(bytes);
    if (utf8.hasError()) {
        QStringDecoder gbk("GB18030");
        if (gbk.isValid())
            text = gbk(bytes);
        else
            text = QString::fromLatin1(bytes);
    }
    // A leading byte order mark would otherwise stop the first "[" from being seen as a section
    // header.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Splitting on '\n' alone leaves '\r' at the ends of CRLF lines; trimmed removes it.
    const QStringList lines = text.split(QLatin1Char('\n'));
    int current = -1;
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        // A header whose name was seen before, in any case, continues that section, so repeated
        // sections merge into the first.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            QString name = line.mid(1, line.size() - 2).trimmed();
            const auto it = sectionIndex.constFind(name.toLower());
            if (it != sectionIndex.constEnd()) {
                current = *it;
            } else {
                sections.append({name, {}, {}});
                current = int(sections.size()) - 1;
                sectionIndex.insert(name.toLower(), current);
            }
            continue;
        }
        // Keys before the first section header are dropped.
        if (current < 0)
            continue;
        int eq = line.indexOf(QLatin1Char('='));
        // eq <= 0 skips lines without '=' and lines with an empty key such as "=x".
        if (eq <= 0)
            continue;
        sections[current].Set(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return sections;
}

bool TIniFile::Save(const QList<TSection> &sections) const {
    QString out;
    for (const TSection &sec : sections) {
        // Lines end in CRLF and a blank line follows each section; comments and blank lines read
        // earlier are not written back.
        out += QLatin1Char('[') + sec.Name + QStringLiteral("]\r\n");
        for (const TEntry &e : sec.Entries)
            out += e.Key + QLatin1Char('=') + e.Value + QStringLiteral("\r\n");
        out += QStringLiteral("\r\n");
    }
    // Written through a temporary file and renamed, so a crash never leaves half a file.
    QSaveFile f(FFileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(out.toUtf8());
    // commit renames the temporary file over the target; if it fails, the old file and the kept
    // parse stay as they were.
    if (!f.commit())
        return false;
    // Only a kept parse is refreshed; without Hold the next read parses the file again.
    if (FHeld)
        FHeld = sections;
    return true;
}

int TIniFile::FindSection(const QList<TSection> &sections, const QString &name) {
    for (int i = 0; i < sections.size(); ++i)
        if (sections[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TIniFile::FindKey(const TSection &section, const QString &key) {
    return section.Index.value(key.toLower(), -1);
}

bool TIniFile::SectionExists(const QString &section) const { return FindSection(Load(), section) >= 0; }

bool TIniFile::ValueExists(const QString &section, const QString &key) const {
    auto sections = Load();
    int s = FindSection(sections, section);
    return s >= 0 && FindKey(sections[s], key) >= 0;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const {
    auto sections = Load();
    int s = FindSection(sections, section);
    if (s < 0)
        return def;
    int k = FindKey(sections[s], key);
    return k < 0 ? def : sections[s].Entries[k].Value;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const {
    QString v = ReadString(section, key, QString());
    bool ok = false;
    // The value is trimmed and read in base 10: " 42 " gives 42, while "0x10" or an empty value
    // gives def.
    int n = v.trimmed().toInt(&ok, 10);
    return ok ? n : def;
}

QStringList TIniFile::ReadSection(const QString &section) const {
    QStringList keys;
    auto sections = Load();
    int s = FindSection(sections, section);
    if (s >= 0)
        for (const TEntry &e : sections[s].Entries)
            keys << e.Key;
    return keys;
}

bool TIniFile::WriteString(const QString &section, const QString &key, const QString &value) {
    auto sections = Load();
    int s = FindSection(sections, section);
    if (s < 0) {
        // A new section keeps the caller's spelling and goes at the end of the file.
        sections.append({section, {}, {}});
        s = int(sections.size()) - 1;
    }
    sections[s].Set(key, value);
    return Save(sections);
}

bool TIniFile::WriteInteger(const QString &section, const QString &key, int value) {
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::EraseSection(const QString &section) {
    auto sections = Load();
    int s = FindSection(sections, section);
    if (s < 0)
        return true;
    sections.removeAt(s);
    return Save(sections);
}

bool TIniFile::WriteSection(const QString &section, const QList<QPair<QString, QString>> &values) {
    auto sections = Load();
    int s = FindSection(sections, section);
    // The rebuilt section takes the caller's spelling of its name and drops every key not in
    // values; an existing section keeps its place in the file.
    TSection sec{section, {}, {}};
    for (const auto &kv : values)
        sec.Set(kv.first, kv.second);
    if (s < 0)
        sections.append(sec);
    else
        sections[s] = sec;
    return Save(sections);
}

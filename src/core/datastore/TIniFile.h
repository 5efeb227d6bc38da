#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// INI file as the program has always used it: sections and keys matched without regard to case,
// keys kept in the order they were first written, values kept as text. Every write goes to disk
// at once; a reader opens the file each time it needs it.
class TIniFile {
public:
    explicit TIniFile(const QString &fileName);

    const QString &FileName() const { return FFileName; }
    // Reads the file once now; later reads through this object use what was read (and what it
    // wrote since), so a reader of many keys parses the file once.
    void Hold();
    bool Exists() const;

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    // A missing key or a value that is not a decimal integer gives the default.
    int ReadInteger(const QString &section, const QString &key, int def) const;
    QStringList ReadSection(const QString &section) const;

    bool WriteString(const QString &section, const QString &key, const QString &value);
    bool WriteInteger(const QString &section, const QString &key, int value);
    bool EraseSection(const QString &section);
    // Replaces a whole section with the given keys and values, in that order.
    bool WriteSection(const QString &section, const QList<QPair<QString, QString>> &values);

private:
    struct TEntry {
        QString Key;
        QString Value;
    };
    struct TSection {
        QString Name;
        QList<TEntry> Entries;
        QHash<QString, int> Index; // lower-cased key -> entry: files of many keys read in one pass
        void Set(const QString &key, const QString &value);
    };

    QList<TSection> Load() const;
    bool Save(const QList<TSection> &sections) const;
    static int FindSection(const QList<TSection> &sections, const QString &name);
    static int FindKey(const TSection &section, const QString &key);

    QString FFileName;
    mutable std::optional<QList<TSection>> FHeld;
};

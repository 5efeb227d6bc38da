/*
 * Produces and checks stored password values of the form scheme$iterations$salt$hash. Make draws a
 * 16-byte salt from the system generator and runs Derive, which is OpenSSL's PBKDF2 with SHA-256
 * giving 32 bytes. Verify parses a stored value with Split, derives again with that value's own
 * salt and count, and compares the two with SameBytes; a value that Split rejects is compared as
 * plain text. GIterations is module-wide state that Make reads when no count is passed, and only
 * SetIterations changes it.
 */
#include "TPasswordHash.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringList>

#include <openssl/evp.h>

namespace {

const QString Scheme = QStringLiteral("pbkdf2-sha256");
constexpr int SaltBytes = 16;
constexpr int HashBytes = 32;
// A stored count outside these bounds is no hash of ours (and would cost a login minutes).
constexpr int MaxIterations = 10000000;
int GIterations = TPasswordHash::DefaultIterations;

QByteArray Derive(const QString &secret, const QByteArray &salt, int iterations) {
    const QByteArray text = secret.toUtf8();
    QByteArray out(HashBytes, Qt::Uninitialized);
    // If OpenSSL reports failure, the result is an empty array, which Verify treats as a mismatch.
    if (PKCS5_PBKDF2_HMAC(text.constData(), int(text.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), HashBytes,
                          reinterpret_cast<unsigned char *>(out.data())) != 1)
        return {};
    return out;
}

struct TParts {
    int Iterations = 0;
    QByteArray Salt;
    QByteArray Hash;
};

bool Split(const QString &stored, TParts *parts) {
    // A well-formed value splits into exactly four parts, because base64 never uses '$'. Trimming
    // lets surrounding whitespace pass.
    const QStringList p = stored.trimmed().split(QLatin1Char('$'));
    if (p.size() != 4 || p[0] != Scheme)
        return false;
    bool ok = false;
    const int iterations = p[1].toInt(&ok);
    if (!ok || iterations < TPasswordHash::MinIterations || iterations > MaxIterations)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(p[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(p[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The salt must decode to at least 8 bytes and the hash to exactly 32; if any check fails,
    // Split returns false and Verify compares the value as plain text.
    if (!salt || !hash || salt.decoded.size() < 8 || hash.decoded.size() != HashBytes)
        return false;
    *parts = {iterations, salt.decoded, hash.decoded};
    return true;
}

// Compares without stopping at the first difference, so that the time says nothing of where.
bool SameBytes(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    // The XORs of all byte pairs are ORed together, so a mismatch never ends the loop early; only
    // a difference in length returns at once.
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

namespace TPasswordHash {

// The count is clamped into range: 500 becomes 1000, and 20000000 becomes 10000000.
void SetIterations(int iterations) { GIterations = qBound(MinIterations, iterations, MaxIterations); }

int Iterations() { return GIterations; }

QString Make(const QString &secret, int iterations) {
    // A count of zero or less means the current GIterations; a positive count is used as given.
    if (iterations <= 0)
        iterations = GIterations;
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    QRandomGenerator *random = QRandomGenerator::system();
    for (char &c : salt)
        c = char(random->bounded(256));
    const QByteArray hash = Derive(secret, salt, iterations);
    // Example: with 210000 iterations the value is the scheme, "$210000$", 24 base64 characters of
    // salt, "$", then 44 of hash, 90 characters in all.
    return Scheme + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$') +
           QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(hash.toBase64());
}

bool IsHash(const QString &stored) {
    TParts parts;
    return Split(stored, &parts);
}

bool Verify(const QString &stored, const QString &typed) {
    TParts parts;
    if (!Split(stored, &parts))
        return stored.trimmed() == typed;
    const QByteArray hash = Derive(typed, parts.Salt, parts.Iterations);
    return !hash.isEmpty() && SameBytes(hash, parts.Hash);
}

} // namespace TPasswordHash

#pragma once

#include <QString>

// Operators' passwords, their recovery answers and the account sets' passwords are kept as
// salted slow hashes: PBKDF2-HMAC-SHA256 with a random salt per value and the iteration count
// stored beside it, in the form
//   pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>
// A stored value of any other form is plain text that an older version wrote: it still compares
// (exactly, as it always did) until the account set's first open by this version hashes it.
namespace TPasswordHash {

inline constexpr int DefaultIterations = 210000;
// The longest stored form (a few more than the 90 characters a value takes today).
inline constexpr int StoredWidth = 128;

inline constexpr int MinIterations = 1000;
// The count new hashes take, DefaultIterations unless set: the suites lower it to stay quick (a
// stored hash carries its own count, so every count verifies). Below MinIterations is refused.
void SetIterations(int iterations);
int Iterations();

// A new hash of the secret with a fresh salt, with Iterations() unless a count is given.
QString Make(const QString &secret, int iterations = 0);
// Whether a stored value is a hash (by its form); anything else is older plain text.
bool IsHash(const QString &stored);
// Whether the typed secret is the one stored: a hash is verified, plain text compared exactly
// (after trimming what is stored, as the edits trim what is typed). Case counts.
bool Verify(const QString &stored, const QString &typed);

} // namespace TPasswordHash

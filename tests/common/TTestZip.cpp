/*
 * Writes zip files for tests with minizip, where any entry may carry a false unpacked size in its
 * headers. Write adds the parts in order. A part with DeclaredSize set is deflated here and stored
 * raw, so minizip writes the given size and the CRC of the true content instead of measuring them.
 * The first failing step stops the loop, but the zip is still closed and the failure text
 * returned.
 */
#include "TTestZip.h"

#include <QFile>
#include <zip.h>
#include <zlib.h>

namespace {

// Raw deflate, as a zip entry holds it.
QByteArray Deflated(const QByteArray &data) {
    // Negative window bits give raw deflate, with no zlib header or trailer, which is the form a
    // zip entry stores.
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound is the worst-case packed size, so a single deflate call with Z_FINISH has room
    // to end the stream; anything short of Z_STREAM_END gives an empty result.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(int(z.total_out));
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : QByteArray();
}

} // namespace

namespace TTestZip {

QByteArray Write(const QString &file, const QList<TPart> &parts) {
    zipFile zip = zipOpen64(QFile::encodeName(file).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return "cannot create";
    QByteArray error;
    for (const TPart &p : parts) {
        const QByteArray name = p.Name.toUtf8();
        // DeclaredSize of -1 keeps minizip's normal path, compressing the content itself; 0 or
        // more switches the entry to raw mode.
        const bool raw = p.DeclaredSize >= 0;
        if (zipOpenNewFileInZip2(zip, name.constData(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                 Z_DEFAULT_COMPRESSION, raw ? 1 : 0) != ZIP_OK) {
            error = "cannot open " + name;
            break;
        }
        const QByteArray data = raw ? Deflated(p.Content) : p.Content;
        if (zipWriteInFileInZip(zip, data.constData(), unsigned(data.size())) != ZIP_OK) {
            error = "cannot write " + name;
            break;
        }
        // The CRC is taken over the unpacked content, as a zip header needs, not over the deflated
        // bytes that were written.
        const uLong crc =
            crc32(0, reinterpret_cast<const Bytef *>(p.Content.constData()), uInt(p.Content.size()));
        if ((raw ? zipCloseFileInZipRaw64(zip, ZPOS64_T(p.DeclaredSize), crc) : zipCloseFileInZip(zip)) !=
            ZIP_OK) {
            error = "cannot close " + name;
            break;
        }
    }
    zipClose(zip, nullptr);
    return error;
}

} // namespace TTestZip

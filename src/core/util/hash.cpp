#include "core/util/hash.h"

#include <QCryptographicHash>

namespace qx {

QByteArray sha256(const QByteArray &bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

std::string sha256Hex(std::string_view textoUtf8) {
    const QByteArray digest =
        sha256(QByteArray::fromRawData(textoUtf8.data(), qsizetype(textoUtf8.size())));
    return digest.toHex().toStdString();
}

std::string sha256HexMayusculas(std::string_view textoUtf8) {
    std::string hex = sha256Hex(textoUtf8);
    for (char &c : hex)
        if (c >= 'a' && c <= 'f') c = char(c - 'a' + 'A');
    return hex;
}

QString aBase64(const QByteArray &bytes) { return QString::fromLatin1(bytes.toBase64()); }

std::optional<QByteArray> deBase64(const QString &texto) {
    // Qt's strict mode still accepts a missing final padding; the stored form always
    // carries it. Characters beyond Latin-1 become '?', which the decoder rejects.
    if (texto.size() % 4 != 0) return std::nullopt;
    auto r = QByteArray::fromBase64Encoding(
        texto.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!r) return std::nullopt;
    return std::move(r.decoded);
}

}  // namespace qx

#pragma once
// SHA-256 digests and Base64.

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace qx {

// SHA-256 of raw bytes (32 bytes).
QByteArray sha256(const QByteArray &bytes);
// SHA-256 of a text's UTF-8 bytes as 64 hexadecimal digits, lower case.
std::string sha256Hex(std::string_view textoUtf8);
// The same digest in upper case (the form of tax-record fingerprints).
std::string sha256HexMayusculas(std::string_view textoUtf8);

// Base64, standard alphabet with padding.
QString aBase64(const QByteArray &bytes);
// Decodes standard Base64; nullopt when the text holds anything else (other
// characters, the URL alphabet, white space, broken padding).
std::optional<QByteArray> deBase64(const QString &texto);

}  // namespace qx

#pragma once
// The bundled typefaces. They are compiled into the program as Qt resources under
// ":/fonts/<folder>/<File>.ttf" and registered with the font database once.

#include <QFont>
#include <QString>
#include <QStringList>

#include <future>

namespace qx {

namespace familias {
inline const QString nunito = QStringLiteral("Nunito");               // roll receipts
inline const QString notoSans = QStringLiteral("Noto Sans");          // A4 reports
inline const QString spaceGrotesk = QStringLiteral("Space Grotesk");  // headings on screen
inline const QString dmSans = QStringLiteral("DM Sans");              // body text on screen
inline const QString dmMono = QStringLiteral("DM Mono");              // figures and codes
inline const QString emoji = QStringLiteral("Noto Color Emoji");      // system font (avatars)
}  // namespace familias

// Registers every bundled font file with QFontDatabase. Safe to call any number of
// times: each file is added once. Returns the families now available from the bundled
// files (empty when the resources are missing).
QStringList registrarFuentes();

// Registers the bundled files of `familia` alone (each once), so that a start that shows
// only the screen families does not load the printed ones; a family without files of its
// own registers them all.
void registrarFamilia(const QString &familia);

// Starts reading the system's fonts into the font database (what the first text drawn or
// font registered waits for) on a thread of its own, for a start that has other work
// meanwhile; the application object must exist, and must outlive the returned future.
std::future<void> leerFuentesDelSistemaAntes();

// A font of `familia` at `px` logical pixels with the given weight (100…900) and
// optional letter spacing in pixels. The bundled files of the family are registered
// first.
QFont fuente(const QString &familia, qreal px, int peso = 400, qreal espaciado = 0.0);

// Shorthands for the two screen families.
inline QFont fuenteTitulo(qreal px, int peso = 600) {
    return fuente(familias::spaceGrotesk, px, peso);
}
inline QFont fuenteTexto(qreal px, int peso = 400) { return fuente(familias::dmSans, px, peso); }

}  // namespace qx

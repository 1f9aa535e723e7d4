#pragma once
// Pieces the time-clock screens share: their top bar, the green action button, the
// icons they draw and the Spanish date texts.

#include "shared/widgets/iconos.h"

#include <QDate>
#include <QDateTime>
#include <QPushButton>
#include <QString>

#include <functional>

class QAbstractButton;
class QHBoxLayout;
class QVBoxLayout;

namespace qx {
class AppRouter;
}

namespace qx::horario {

inline constexpr QRgb kVerde = 0xFF1A916E;
inline constexpr QRgb kVerdeOscuro = 0xFF0F6E56;
inline constexpr QRgb kRojo = 0xFFCC3333;
inline constexpr QRgb kRojoOscuro = 0xFF991111;

// The screens' top bar: back arrow (back through the router, to `siNoHay` with no page
// below), title, and `derecha` at the right (may be null). Followed by a divider. Returns
// the bar's row so callers may add to it.
QHBoxLayout *barraSuperior(QVBoxLayout *caja, const QString &titulo, AppRouter &router,
                           const QString &siNoHay, QWidget *derecha = nullptr);

// A small filled green button with an icon.
QPushButton *botonVerde(const QString &texto, Icono icono, QWidget *padre = nullptr);

// Spanish date texts: "lun 5 may", "5 may 2025", "5 may".
QString textoDiaSemana(const QDate &dia);
QString textoDiaAnio(const QDate &dia);
QString textoDiaMes(const QDate &dia);

}  // namespace qx::horario

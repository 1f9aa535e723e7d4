#pragma once
// The small pieces the two views of the waiter screen share: their colours, labels and
// notices.

#include "features/comandero/comandero_screen.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QProperty>
#include <QPushButton>

#include <functional>
#include <optional>
#include <string>

class QGridLayout;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

namespace qx {

inline const QColor kAzulMesa = QColor::fromRgba(0xFF1565C0);
inline const QColor kNaranjaPedido = QColor::fromRgba(0xFFE07B00);
inline const QColor kAmbarAviso = QColor::fromRgba(0xFFD97706);

QString cssColor(const QColor &c);
// A notice in the plain bar, in `color` when given.
void avisoComandero(QWidget *contexto, const QString &mensaje, int ms,
                    std::optional<QColor> color = std::nullopt);
// A text button named `nombre` in `color`: filled with white text when `lleno`, else flat.
QPushButton *botonComandero(const QString &nombre, const QString &texto, const QColor &color,
                            QWidget *padre, bool lleno = false);

}  // namespace qx

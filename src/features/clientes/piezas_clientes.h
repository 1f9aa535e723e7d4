#pragma once
// Pieces the client screens share: their colours, the top bar with its back button, the
// initial avatar, filled buttons, labelled fields and the removal question.

#include "features/comun/barra_pagina.h"
#include "shared/widgets/boton.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QIcon>
#include <QString>

#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QLayout;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace qx::clientes {

inline const QColor kVerde = QColor::fromRgba(0xFF1A916E);
inline const QColor kNaranja = QColor::fromRgba(0xFFE8533A);
inline const QColor kMorado = QColor::fromRgba(0xFF7864C8);
inline const QColor kRojo = QColor::fromRgba(0xFFE24B4A);

// The text colour of the look in force at `opacidad`, as a style sheet rule.
QString estiloTenue(qreal opacidad);

// The screens' bar with its rounded back button (back through the router) and the title;
// the caller adds its actions to `acciones` (right side). The back button is named
// "botonAtras".
struct BarraClientes {
    BarraPagina *barra;
    QLabel *titulo;
    QHBoxLayout *acciones;
};
BarraClientes barraClientes(const QString &titulo, AppRouter &router, QWidget *padre);

// "Eliminar cliente": true only for "Eliminar"; "Cancelar" gives false and closing the
// dialog any other way none.
QCoro::Task<std::optional<bool>> preguntarEliminarCliente(QWidget *padre, QString nombre);

}  // namespace qx::clientes

#pragma once
// Small pieces the budget screens share: the colours that carry meaning, labels, icon
// buttons, the round initial badge, a yes/no question and the BC3 save dialog.

#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace qx::presupuestos {

inline constexpr QRgb kAcento = 0xFF5C6BC0;   // chapters, invoiced items
inline constexpr QRgb kNaranja = 0xFFF57C00;  // invoicing mode and its selection
inline constexpr QRgb kVerde = 0xFF2E7D32;    // leaving the price-edit mode
inline constexpr QRgb kRojo = 0xFFE24B4A;     // delete, errors

QString rgba(const QColor &c, qreal opacidad);
// A colour of meaning (the chapters' indigo, the error red) as text: a shade of it that reads
// on every surface of the look and on its own tint over them.
QColor tinta(const QColor &color, const QWidget *padre);

// A flat square button with a drawn icon or a short text, and its tooltip.
QPushButton *botonIcono(QWidget *padre, const QString &nombre, const QString &ayuda, int lado = 32);
// A round badge with the upper-cased first character of `nombre` ("?" for none).
QLabel *insigniaInicial(const QString &nombre, QWidget *padre, int lado = 34);

// Gives a rounded dialog (whose layout keeps it at its contents' size) `ancho` pixels.
void fijarAncho(QWidget *dialogo, int ancho);

// Rings `campo` in red while `mensaje` is not empty and shows it in `error` (when given);
// an empty message clears both.
void marcarError(QLineEdit *campo, QLabel *error, const QString &mensaje);

// A question with "Cancelar" and `si` (red); a click outside counts as no.
QCoro::Task<bool> confirmar(QWidget *padre, QString titulo, QString texto, QString si);

// The save dialog of the BC3 export ("Exportar presupuesto BC3", *.bc3): the path, or
// none when cancelled. Object name "dialogoGuardarBc3".
QCoro::Task<std::optional<QString>> elegirRutaBc3(QWidget *padre, QString propuesto);

}  // namespace qx::presupuestos

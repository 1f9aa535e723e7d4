#pragma once
// The notice bars every screen reports through: red for a failure (4 s), green for a
// success (3 s). A bar floats over the bottom of the window that `contexto` belongs to;
// showing one first removes every bar that window is showing, so a new notice replaces
// the old one at once instead of queueing behind it. The message is shown as given:
// callers put the action's prefix in front of the error's text ("Error al guardar: …").

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace qx {

// Both return at once. A null `contexto` shows nothing.
void mostrarError(QWidget *contexto, const QString &mensaje);
void mostrarConfirmacion(QWidget *contexto, const QString &mensaje);
// One button at the bar's end (e.g. "Abrir carpeta"); pressing it runs `alPulsar` and
// removes the bar. An empty `texto` shows no button.
struct AccionAviso {
    QString texto;
    std::function<void()> alPulsar;
};
// The plain bar: dark grey, no icon, for `duracionMs` (0: until its action is pressed),
// with an optional action.
void mostrarAviso(QWidget *contexto, const QString &mensaje, int duracionMs,
                  AccionAviso accion = {});
// Opens `carpeta` in the system's file manager (the platform's abrirCarpeta); when the
// system has nothing to open it with, a red bar over `contexto` says so and names it.
void abrirCarpetaOAvisar(QWidget *contexto, const QString &carpeta);
// A file the program wrote to `ruta`, told by `mensaje` (which names the path), with the
// action that opens its folder (through the platform's abrirCarpeta).
void avisarArchivoEscrito(QWidget *contexto, const QString &mensaje, const QString &ruta);
// A file the program wrote to `ruta`: the bar names it (`que`: "PDF", "Libro de horas"…),
// tells the path and offers to open its folder (through the platform's abrirCarpeta).
void avisarArchivoGuardado(QWidget *contexto, const QString &ruta, const QString &que);
// A PDF written to `ruta` (no printer, "Guardar PDF", a report saved where the user
// chose): avisarArchivoGuardado. Nothing is opened until the user asks.
void avisarPdfGuardado(QWidget *contexto, const QString &ruta);
inline void mostrarError(QWidget *contexto, const std::string &mensaje) {
    mostrarError(contexto, QString::fromStdString(mensaje));
}
inline void mostrarConfirmacion(QWidget *contexto, const std::string &mensaje) {
    mostrarConfirmacion(contexto, QString::fromStdString(mensaje));
}

namespace snack {
// The object name of every bar (tests and style sheets find them by it), and of the
// timer inside each bar that removes it.
inline constexpr const char *nombreBarra = "qx_snack";
inline constexpr const char *nombreTemporizador = "qx_snack_duracion";
inline constexpr const char *nombreAccion = "qx_snack_accion";
}  // namespace snack

}  // namespace qx

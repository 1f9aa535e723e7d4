#pragma once
// The data importer at "/opciones/importador": a wizard of nine steps shown one at a time
// — the welcome step, the seven import steps in a fixed order (clients, articles,
// delivery notes, quotes, invoices, point-of-sale tickets, till closings) and a summary.
// It only moves forward; every import step can be skipped and asks for two checks before
// it writes. Leaving at any step asks first; what was imported stays.

#include "features/importador/paso_bienvenida.h"
#include "features/importador/paso_importacion_widget.h"
#include "sesion/contexto_app.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace qx {

// What the wizard runs beside reading: the import of each step's rows, the count of what
// it would write (for the second check) and the counter synchronisation. An action left
// empty shows its button disabled (the count: the card shows the rows read).
struct AccionesImportador {
    AccionImportar importar;
    AccionSincronizar sincronizar;
    AccionRecontar recontar;
};

class ImportadorScreen : public QWidget {
    Q_OBJECT
public:
    explicit ImportadorScreen(ContextoApp &app, AccionesImportador acciones = {},
                              QWidget *parent = nullptr);

    int paso() const { return paso_; }
    const QMap<QString, QString> &resultados() const { return resultados_; }
    // The widget of the step shown (a PasoBienvenida, a PasoImportacionWidget or the
    // summary).
    QWidget *vistaPaso() const { return vista_; }

    // Stores `resultado` under `clave` when both are given, then shows the next step.
    void avanzar(const QString &clave = {}, const std::optional<QString> &resultado = {});
    // The exit confirmation; leaves on "Salir".
    QCoro::Task<void> confirmarSalir();

private:
    void construirCabecera(QVBoxLayout *raiz);
    void mostrarPaso();
    void entrarConTransicion(QWidget *nueva);
    QWidget *construirPaso();
    QWidget *construirResumen();

    ContextoApp &app_;
    AccionesImportador acciones_;
    int paso_ = 0;
    QMap<QString, QString> resultados_;
    QLabel *derecha_ = nullptr;
    QWidget *barra_ = nullptr;
    QScrollArea *desliz_ = nullptr;
    QPointer<QWidget> vista_;
};

}  // namespace qx

#pragma once
// The importer's welcome step: the import order, the template download into the user's
// downloads folder, the counter synchronisation and the start of the import.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QPushButton;

namespace qx {

// Brings the company's numbering counters up to the highest numbers imported; gives the
// message to show (it begins with "✓" on success). None: not in this version.
using AccionSincronizar = std::function<QCoro::Task<QString>(std::string empresaId)>;

class PasoBienvenida : public QWidget {
    Q_OBJECT
public:
    PasoBienvenida(std::function<std::string()> empresaId, AccionSincronizar sincronizar,
                   std::function<void()> comenzar, QWidget *parent = nullptr);

    // Writes the seven templates and shows the success dialog, or the error notice.
    void descargarPlantillas();
    QCoro::Task<void> sincronizarContadores();
    bool generando() const { return generando_; }
    std::optional<QString> mensajeSincronizacion() const { return mensajeSync_; }

private:
    QWidget *ordenImportacion();
    void mostrarDialogoExito(const QString &carpeta, const QStringList &rutas);
    void pintarMensaje();

    std::function<std::string()> empresaId_;
    AccionSincronizar sincronizar_;
    bool generando_ = false;
    bool sincronizando_ = false;
    std::optional<QString> mensajeSync_;
    QPushButton *descargar_ = nullptr;
    QPushButton *sincronizarBoton_ = nullptr;
    QWidget *cajaMensaje_ = nullptr;
};

}  // namespace qx

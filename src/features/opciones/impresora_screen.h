#pragma once
// "/opciones/impresora": this device's printers, per role (tickets, kitchen orders,
// documents) a type and an exact printer name, the cash drawer of the ticket printer,
// and the card "Impresora remota": whether this device is the company's print station
// ("local") or sends its jobs to one ("remoto"), publishing this device as a station,
// the company's published stations and a test page. Everything is stored on the device
// (LocalConfigService) by "Guardar configuración", which also puts the printers into
// the session's settings at once; publishing stores the mode "local" by itself.

#include "core/platform/impresoras.h"
#include "sesion/contexto_app.h"
#include "shared/repositories/impresoras_publicadas_repository.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QFrame;
class QVBoxLayout;

namespace qx {

class ImpresoraScreen : public QWidget {
    Q_OBJECT
public:
    ImpresoraScreen(ContextoApp &app, std::shared_ptr<Impresoras> impresoras,
                    QWidget *parent = nullptr);

    // One role's printer as the screen holds it.
    struct Rol {
        std::string tipo;
        std::string nombre;  // "" for no name
    };
    enum class Papel { tickets, comanda, documentos };

    // The screen's state (tests read it; the actions below change it).
    Rol rol(Papel p) const;
    bool tieneCajon() const { return tieneCajon_; }
    const std::string &modoRemota() const { return modoRemota_; }
    const std::optional<std::string> &destinoId() const { return destinoId_; }
    const std::vector<ImpresoraSistema> &impresoras() const { return impresoras_; }
    const std::vector<ImpresoraPublicada> &publicadas() const { return publicadas_; }
    bool guardando() const { return guardando_; }
    bool cargandoImpresoras() const { return cargandoImpresoras_; }
    bool cargandoPublicadas() const { return cargandoPublicadas_; }
    bool publicada() const { return publicada_; }
    bool probando() const { return probando_; }

    // Changes of the user.
    void setTipo(Papel p, const std::string &tipo);
    void setNombre(Papel p, const std::string &nombre);
    void setCajon(bool tiene);
    void setModo(const std::string &modo);
    void elegirDestino(const std::string &dispositivoId);

    // Actions (started without waiting; the returned tasks are for tests).
    QCoro::Task<void> cargarImpresoras();
    QCoro::Task<void> cargarModoRemota();
    QCoro::Task<void> cargarPublicadas();
    QCoro::Task<void> guardar();
    // Stores the page's printers on this device and in the session's settings; throws
    // ErrorEstado when the device keeps no setting.
    void guardarEnEquipo();
    QCoro::Task<void> publicar();
    QCoro::Task<void> eliminarPublicada(ImpresoraPublicada estacion);
    QCoro::Task<void> probar();

    static QString etiquetaTipo(const std::string &tipo);

private:
    void reconstruir();
    QWidget *seccionRol(Papel p, const QString &titulo, const QString &linea, QWidget *extra);
    QWidget *selectorTipo(Papel p);
    QWidget *selectorNombre(Papel p);
    QWidget *seccionRemota();
    void remotaEquipoLocal(QFrame *card, QVBoxLayout *c);
    void remotaPublicadas(QFrame *card, QVBoxLayout *c, bool remoto);
    QFrame *filaPublicada(QFrame *card, std::size_t i, bool remoto, bool admin);
    void remotaPrueba(QFrame *card, QVBoxLayout *c);
    Rol &rolRef(Papel p);
    // The printers as the page holds them, as one text; and saving them, staying here.
    std::string huella() const;
    QCoro::Task<bool> guardarAlSalir();

    ContextoApp &app_;
    std::shared_ptr<Impresoras> sistema_;
    Rol tickets_, comanda_, documentos_;
    bool tieneCajon_ = false;
    std::string modoRemota_;
    std::optional<std::string> destinoId_;
    std::vector<ImpresoraSistema> impresoras_;
    std::vector<ImpresoraPublicada> publicadas_;
    bool cargandoImpresoras_ = false, guardando_ = false, cargandoPublicadas_ = false,
         publicando_ = false, publicada_ = false, probando_ = false;
    QVBoxLayout *cuerpo_ = nullptr;
    QWidget *contenido_ = nullptr;
    std::string guardada_;  // huella() as stored on this device
};

}  // namespace qx

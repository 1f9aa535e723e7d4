#pragma once
// "/opciones/modulos": the company's optional functions (time clock, tables with their
// counts per zone, search by code), saved to its config row with "Guardar"; the
// VERI*FACTU activation with the company's certificate; and the system card that
// leads to the responsible declaration.
//
// The activation is offered only once the company's VERI*FACTU row has been read (a
// failed read could hide an active company) and the program's version is known (it is
// written into the row). It cannot be undone here, and an active company keeps its
// activation date and environment.

#include "sesion/contexto_app.h"
#include "shared/services/verifactu/activacion_verifactu_service.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qx {

class Interruptor;
class IndicadorCircular;

class ModulosScreen : public QWidget {
    Q_OBJECT
public:
    explicit ModulosScreen(ContextoApp &app, QWidget *parent = nullptr);

    struct Estado {
        bool controlHorario = false;
        bool mesas = false;
        std::int64_t mesasInterior = 0;
        std::int64_t mesasTerraza = 0;
        bool codigoBusqueda = false;
        bool operator==(const Estado &) const = default;
    };
    const Estado &estado() const { return estado_; }
    bool ocupado() const { return ocupado_; }
    bool cargandoVerifactu() const { return cargando_; }
    bool lecturaVerifactuCorrecta() const { return lecturaOk_; }
    const EstadoVerifactu &verifactu() const { return vf_; }
    const std::string &entornoElegido() const { return entorno_; }
    const QString &version() const { return version_; }
    // Whether the activation switch may be used now.
    bool activacionOfrecida() const;

    // The controls by object name: switches "switchControlHorario", "switchMesas",
    // "switchCodigo", "switchVerifactu"; steppers' buttons "menosInterior",
    // "masInterior", "menosTerraza", "masTerraza"; chips "chipPreproduccion",
    // "chipProduccion"; "botonGuardar", "botonCertificado", "filaDeclaracion".
    template <typename T> T *control(const QString &nombre) const { return findChild<T *>(nombre); }

    QCoro::Task<void> guardar();
    // The same; true when stored.
    QCoro::Task<bool> guardarEstado();
    // The confirmation, then the activation (what turning the switch on does).
    QCoro::Task<void> confirmarActivacion();
    void elegirEntorno(const std::string &entorno);

    static constexpr const char *kVersionRespaldo = "2.1.0";

private:
    QWidget *construirGestion();
    QWidget *construirTpv();
    QWidget *construirVerifactu();
    QWidget *construirSistema();
    void refrescarVerifactu();
    void refrescarCertificado();
    QCoro::Task<void> cargarVerifactu();
    QCoro::Task<void> cargarCertificado();
    QCoro::Task<void> activar();
    QCoro::Task<void> cargarCertificadoNuevo();
    void marcarOcupado(bool si);
    void refrescarMesas();

    ContextoApp &app_;
    Estado estado_;
    bool ocupado_ = false;
    Estado guardado_;  // as the company's row holds it
    bool cargando_ = true;
    bool lecturaOk_ = false;
    EstadoVerifactu vf_;
    std::string entorno_ = "preproduccion";
    QString version_;
    std::optional<DatosCertificado> certificado_;
    bool certificadoLeido_ = false;

    QPushButton *guardar_ = nullptr;
    IndicadorCircular *anilloGuardar_ = nullptr;
    QWidget *pasos_ = nullptr;
    QLabel *numInterior_ = nullptr;
    QLabel *numTerraza_ = nullptr;
    QWidget *cargaVf_ = nullptr;
    QWidget *tarjetaVf_ = nullptr;
    QVBoxLayout *cuerpoVf_ = nullptr;
    QLabel *etiquetaVf_ = nullptr;
    Interruptor *switchVf_ = nullptr;
    QLabel *textoCertificado_ = nullptr;
    QLabel *textoVersion_ = nullptr;
};

}  // namespace qx

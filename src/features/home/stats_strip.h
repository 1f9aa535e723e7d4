#pragma once
// The status strip along the bottom of the home screen: the employee, the options
// behind the administrator PIN, the update check and the till (or period) chip.
//
// It follows the company settings, the till stream (the closed till while the stream
// has no value or has failed), the picked employee and the company id. In workshop
// mode (modoApp "qxtaller") it shows the period chip with the company's last closing,
// read once per strip, and on the 1st of a month offers the period summary by itself
// once per strip to an administrator or manager.
//
// Options: an administrator goes straight in. Anybody else is asked for the
// administrator PIN, but only when the route rules would let them reach "/opciones";
// otherwise a PIN would lead nowhere, so the strip says so instead of asking.

#include "features/home/strip_action_btn.h"
#include "sesion/contexto_app.h"
#include "sesion/router/rutas.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QHBoxLayout;

namespace qx {

class StatsStrip : public QWidget {
    Q_OBJECT
public:
    // What the strip opens. By default the till dialog, the period summary and the
    // forced update check; tests put recorders in their place.
    struct Acciones {
        std::function<void(QWidget *contexto, ContextoApp &app)> abrirCaja;
        std::function<void(QWidget *contexto, ContextoApp &app, const CajaState &caja)> cerrarCaja;
        // `alCerrar` is told the closing instant once the period is recorded.
        std::function<void(QWidget *contexto, ContextoApp &app, const std::string &empresaId,
                           std::optional<QDateTime> inicio, bool esAvisoMensual,
                           std::function<void(const QDateTime &cerradaEn)> alCerrar)>
            resumenPeriodo;
        std::function<void(QWidget *contexto, ContextoApp &app)> buscarActualizaciones;

        static Acciones reales();
    };

    static constexpr QLatin1StringView kRutaOpciones = rutas::kOpciones;
    static constexpr QLatin1StringView kRutaSeleccion = rutas::kSeleccionUsuario;
    // Shown instead of the PIN pad when the route rules keep the employee out of the
    // options.
    static QString textoOpcionesNoPermitidas();
    // The notice for someone other than an administrator while the company has no
    // administrator PIN yet.
    static QString textoSinPinAdmin();

    explicit StatsStrip(ContextoApp &app, QWidget *parent = nullptr);
    StatsStrip(ContextoApp &app, Acciones acciones, QWidget *parent = nullptr);
    ~StatsStrip() override;

    strip::StripActionBtn *botonUsuario() const { return usuario_; }
    strip::StripActionBtn *botonOpciones() const { return opciones_; }
    strip::StripActionBtn *botonActualizaciones() const { return actualizaciones_; }
    // The chip shown at the right end, none when the company turned it off or the
    // other kind is shown.
    strip::CajaChip *chipCaja() const { return chipCaja_; }
    strip::PeriodoChip *chipPeriodo() const { return chipPeriodo_; }

    // The last closing (local time) once its query has ended; none before, without
    // closings and after a failure.
    const std::optional<QDateTime> &ultimoCierre() const { return ultimoCierre_; }
    bool ultimoCierreCargado() const { return cargaTerminada_; }

    // The number of digits of the administrator PIN's pad for a stored value, 4 to 6.
    static int longitudPadAdmin(const std::string &pinAlmacenado);

private:
    void actualizar();
    void mostrarChip(bool taller, bool visible);
    void irASeleccionUsuario();
    void abrirOpciones();
    void tocarChipCaja();
    void abrirResumenPeriodo(const std::string &empresaId, bool esAvisoMensual);
    void tocarChipPeriodo();
    QCoro::Task<void> cargarUltimoCierre(std::string empresaId);
    void lanzarAvisoMensualSiProcede(const std::string &empresaId, UserRole rol);
    CajaState cajaActual() const;

    ContextoApp &app_;
    Acciones acciones_;

    strip::StripActionBtn *usuario_;
    strip::StripActionBtn *opciones_;
    strip::StripActionBtn *actualizaciones_;
    QWidget *cajaChip_;  // the 220-wide box at the right end
    QHBoxLayout *cajaChipLayout_;
    QPointer<strip::CajaChip> chipCaja_;
    QPointer<strip::PeriodoChip> chipPeriodo_;

    std::optional<QDateTime> ultimoCierre_;
    bool cargaIniciada_ = false;
    bool cargaTerminada_ = false;
    bool avisoProgramado_ = false;

    // Declared before the subscriptions: they go first, so letting go of the till
    // stream never calls back into a strip being destroyed.
    std::shared_ptr<void> vigilaCaja_;
    QPropertyNotifier subConfig_, subCaja_, subActivo_, subEmpresa_;
};

}  // namespace qx

#pragma once
// The page a workshop customer opens from a record's tracking link ("/r/<id>"), signed
// in or not. The customer proves the phone the workshop recorded; then the page shows
// the record's state, device, fault, dates, budget and photos, and lets them accept a
// budget pending acceptance. It reaches the backend only through the two tracking
// procedures (SeguimientoRepository), which check the phone themselves.
//
// The page keeps its own light look (background #F8FAFC, white cards) in either theme.

#include "sesion/contexto_app.h"
#include "shared/models/seguimiento.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace qx {

class SeguimientoReparacionScreen : public QWidget {
    Q_OBJECT
public:
    // The error text that stands for the exclusive-use view.
    static inline const QString kSoloUso = QStringLiteral("_");

    SeguimientoReparacionScreen(ContextoApp &app, QString id, QWidget *parent = nullptr);

    const QString &id() const { return id_; }
    bool cargando() const { return cargando_; }
    const std::optional<QString> &error() const { return error_; }
    bool verificado() const { return verificado_; }
    bool noCoincide() const { return noCoincide_; }
    bool aceptando() const { return aceptando_; }
    bool aceptado() const { return aceptado_; }
    const VistaSeguimiento &vista() const { return vista_; }
    QLineEdit *campoTelefono() const { return telefono_; }

    // The foot line: "Powered by Quexal · " and the web address without its scheme.
    static QString lineaPie(const QString &webApp);

private:
    QCoro::Task<void> cargar();
    QCoro::Task<void> verificar();
    static QString textoRechazo(long long bloqueadoSegundos);
    QCoro::Task<void> confirmarAceptacion();
    void aplicarAceptacion(const ResultadoAceptacion &r);
    void mostrarEstado();

    QWidget *buildVerificacion();
    QWidget *buildContenido();
    QWidget *buildError();
    QWidget *cabeceraContenido();
    QWidget *bloqueEstado();
    QWidget *tarjetasRegistro();
    QWidget *tarjetaFotos(const std::vector<std::string> &fotos);
    QWidget *botonAceptar();
    QLabel *pie();

    ContextoApp &app_;
    QString id_;
    bool cargando_ = true;
    std::optional<QString> error_;
    bool verificado_ = false;
    bool noCoincide_ = false;
    bool comprobando_ = false;
    bool aceptando_ = false;
    bool aceptado_ = false;
    std::string telefonoVerificado_;
    VistaSeguimiento vista_;
    std::shared_ptr<FuenteLogos> fuenteFotos_;

    QStackedWidget *pila_ = nullptr;
    QWidget *vistaVerificacion_ = nullptr;
    QWidget *vistaContenido_ = nullptr;
    QWidget *vistaError_ = nullptr;
    QLineEdit *telefono_ = nullptr;
    QLabel *textoNoCoincide_ = nullptr;
    QPushButton *continuar_ = nullptr;
};

}  // namespace qx

#pragma once
// "/opciones/negocio": the company's identity (names, tax number, contact data,
// address), the texts at the foot of receipts and gift receipts, the legal conditions
// of workshop papers, the administrator PIN and the logo. A save writes the company's
// config row, uploads a picked logo, and replaces the session's settings so every
// screen and printout uses the new values at once.
//
// The administrator PIN is 4 to 6 digits typed twice; left empty it stays as it is.
// It is never shown: the row keeps only its stored form. A logo whose upload fails
// leaves the other data saved and the page open with the warning, so it can be tried
// again.

#include "sesion/contexto_app.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <string>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace qx {

class MiNegocioScreen : public QWidget {
    Q_OBJECT
public:
    explicit MiNegocioScreen(ContextoApp &app, QWidget *parent = nullptr);

    // The fields by object name: "nombre", "nombreComercial", "cif", "telefono",
    // "email", "direccion", "cp", "poblacion", "provincia", "pinAdmin", "pinRepetido".
    QLineEdit *campo(const QString &nombre) const;
    // "mensajeTicket", "mensajeTicketRegalo", "textoLegalPartes".
    QPlainTextEdit *texto(const QString &nombre) const;
    QPushButton *botonGuardar() const { return guardar_; }
    QPushButton *botonLogo() const { return botonLogo_; }
    QAbstractButton *botonEliminarLogo() const { return eliminarLogo_; }
    bool guardando() const { return guardando_; }
    const QString &nombreLogoElegido() const { return nombreElegido_; }

    // Takes a picked image as the new logo (nothing is uploaded until the save). A file
    // that cannot be a logo is refused with a notice; returns whether it was taken.
    bool elegirLogo(const QString &nombre, const QByteArray &bytes);
    void eliminarLogo();
    // Validates and saves (the "Guardar cambios" button), then goes back.
    QCoro::Task<void> guardar();
    // Validates and saves, staying; true when all of it was stored.
    QCoro::Task<bool> guardarDatos();

    static constexpr int maxMensaje = 120;

private:
    QWidget *construirLogo();
    QWidget *construirDatos();
    QWidget *construirDireccion();
    QWidget *construirMensajes(QVBoxLayout *lista);
    QWidget *construirPin();
    void rellenar();
    void seleccionarLogo();
    void refrescarLogo();
    void mostrarVistaLogo(const QImage &imagen);
    bool validar();
    Json columnas(const std::optional<std::string> &pinGuardado) const;
    TenantConfig copiaConfig(const TenantConfig &c, const std::optional<std::string> &logo,
                             const std::optional<std::string> &pin) const;
    void marcarGuardando(bool si);
    void salir();

    ContextoApp &app_;
    QPushButton *guardar_ = nullptr;
    QPushButton *botonLogo_ = nullptr;
    QAbstractButton *eliminarLogo_ = nullptr;
    QLabel *vistaLogo_ = nullptr;
    QLabel *errorNombre_ = nullptr;
    QLabel *errorPin_ = nullptr;
    QString logoUrl_;
    QByteArray bytesElegidos_;
    QString nombreElegido_;
    bool guardando_ = false;
    bool subiendo_ = false;
    // The fields as last filled from the company's row or saved.
    QStringList guardados_;
    QString logoGuardado_;
};

}  // namespace qx

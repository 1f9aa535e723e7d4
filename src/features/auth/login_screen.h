#pragma once
// The sign-in page ("/login"). Two views on one page state: the form, where a company
// account signs in with e-mail and password (and may be remembered on this computer),
// and the cards of the companies this computer remembers, which sign in with a 4-digit
// quick-access PIN and the password kept on the device. While the saved accounts are
// being read, only a progress indicator shows. The PIN is bounded on the device
// (DeviceAccountsService::comprobarPin): after a few wrong ones each costs a wait, and
// once it is locked the card leads to the form, the account's e-mail filled in, for the
// full password.

#include "sesion/contexto_app.h"
#include "sesion/router/router_notifier.h"
#include "shared/services/device_accounts_service.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace qx {

class FilaRecordar;
class IndicadorCircular;
class QXTheme;

class LoginScreen : public QWidget {
    Q_OBJECT
public:
    LoginScreen(ContextoApp &app, RouterNotifier &notifier, QWidget *parent = nullptr);
    ~LoginScreen() override;

    // What "Regístrate" says when no registration page is set.
    static inline const char *const kSinRegistro = "Contacta con soporte para crear una cuenta";
    // What the form says when a card's PIN is locked.
    static inline const char *const kPinBloqueado =
        "Demasiados PIN incorrectos. Inicia sesión con la contraseña.";

    enum class Vista { Cargando, Tarjetas, Formulario };
    Vista vista() const;

    bool cargando() const { return cargando_; }
    bool ocupado() const { return ocupado_; }
    bool recordar() const { return recordar_; }
    std::optional<QString> error() const { return error_; }
    const std::vector<CuentaGuardada> &cuentas() const { return cuentas_; }
    // The cards are a grid (window wider than 700) rather than wrapped rows.
    bool tarjetasEnRejilla() const { return anchoRejilla(width()); }
    static bool anchoRejilla(int ancho) { return ancho > 700; }

    QLineEdit *campoEmail() const { return email_; }
    QLineEdit *campoPassword() const { return password_; }
    QPushButton *botonEntrar() const { return entrar_; }

    // The address "Regístrate" opens: the maker's registration page from the start-up
    // settings ("/registro" on the site when the setting is the bare site); empty
    // without a setting.
    static QUrl direccionRegistro(const QString &web);

    // Starts the form sign-in (as "Entrar" and Enter do).
    void login();
    // Reads the remembered accounts again and shows the view they call for.
    QCoro::Task<void> cargarCuentas();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static QCoro::Task<void> ejecutarLogin(QPointer<LoginScreen> yo, ContextoApp &app,
                                           RouterNotifier &notifier);
    static QCoro::Task<void> pasosLogin(QPointer<LoginScreen> yo, ContextoApp &app,
                                        std::string email, std::string password, bool recordar);
    static QCoro::Task<void> loginConCuenta(QPointer<LoginScreen> yo, ContextoApp &app,
                                            RouterNotifier &notifier, CuentaGuardada cuenta);
    static QCoro::Task<void> confirmarEliminar(QPointer<LoginScreen> yo, ContextoApp &app,
                                               CuentaGuardada cuenta);
    enum class SalidaPin { Cancelado, Correcto, Bloqueado };
    static QCoro::Task<SalidaPin> mostrarDialogoPinVerificar(QWidget *contexto, ContextoApp &app,
                                                             const CuentaGuardada &cuenta);
    // The form, with the account's e-mail, asking for its password instead of the PIN.
    void pedirPassword(const CuentaGuardada &cuenta);
    static void irTrasLogin(ContextoApp &app, const QXUser &usuario);
    void mostrarAviso(const QString &texto);

    QWidget *construirFormulario();
    void formularioCampos(QWidget *columna, QVBoxLayout *col);
    void formularioError(QWidget *columna, QVBoxLayout *col);
    void formularioAcciones(QWidget *columna, QVBoxLayout *col);
    QWidget *construirTarjetas();
    QWidget *cabeceraTarjetas(QWidget *parent);
    QWidget *cuerpoTarjetas(bool rejilla, QWidget *parent);
    QWidget *pieTarjetas(QWidget *parent);
    void mostrarVista();
    void refrescarFormulario();
    void aplicarColores();
    void setOcupado(bool ocupado);

    ContextoApp &app_;
    RouterNotifier &notifier_;

    std::vector<CuentaGuardada> cuentas_;
    bool cargando_ = true;
    bool mostrarFormulario_ = false;
    QString version_;
    bool recordar_ = false;
    bool passwordVisible_ = false;
    bool ocupado_ = false;
    std::optional<QString> error_;
    bool rejillaConstruida_ = false;
    // The look the colours were last set for.
    const QXTheme *temaColores_ = nullptr;

    QStackedWidget *vistas_ = nullptr;
    QWidget *cargandoVista_ = nullptr;
    QWidget *formulario_ = nullptr;
    QPointer<QWidget> tarjetas_;
    QPushButton *volver_ = nullptr;
    QLineEdit *email_ = nullptr;
    QLineEdit *password_ = nullptr;
    QAction *ojo_ = nullptr;
    QAction *iconoEmail_ = nullptr;
    QAction *iconoCandado_ = nullptr;
    QLabel *registro_ = nullptr;
    FilaRecordar *filaRecordar_ = nullptr;
    QFrame *cajaError_ = nullptr;
    QLabel *textoError_ = nullptr;
    QPushButton *entrar_ = nullptr;
    IndicadorCircular *girandoEntrar_ = nullptr;
};

}  // namespace qx

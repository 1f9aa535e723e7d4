#pragma once
// The home screen at "/": top bar (date, company, theme switch, sign-out), the
// low-stock banner, the module cards and the status strip. It is also the screen that
// starts the background services of the signed-in company, and that acts on the result
// of the device lookup: the update check 2 s later and, for an installation without a
// row in the company, the registration prompt. It acts when the lookup ends while the
// screen is built, and also when the screen is shown after the lookup has ended (the
// router keeps the device on the employee selection until then): the update check once
// per lookup, the prompt whenever the installation is still unregistered. While no
// company is loaded it shows only a spinner.

#include "core/platform/esperar_salvo_corte.h"
#include "features/home/alertas_stock_banner.h"
#include "features/home/dialog_registro_dispositivo.h"
#include "features/home/main_grid.h"
#include "sesion/contexto_app.h"
#include "shared/widgets/barra_superior.h"
#include "shared/widgets/iconos.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QStackedLayout;

namespace qx {

// What the home screen calls outside itself; tests replace them. Empty members take
// the program's own.
struct GanchosHome {
    // The update check without forcing (UpdateService::comprobar).
    std::function<QCoro::Task<void>(QWidget *contexto)> comprobarActualizacion;
    // The till-opening dialog (mostrarDialogoAbrirCaja).
    std::function<void(QWidget *contexto)> abrirCaja;
    // Loads an image from a web address; a null image when it cannot.
    std::function<QCoro::Task<QImage>(QString direccion)> cargarImagen;
};

// Loads an image from a web or file address (15 s limit); a null image on failure.
QCoro::Task<QImage> cargarImagenRed(QString direccion);

// A small rounded chip of the top bar: an optional icon and a text, on the surface
// colour with a 2.5-wide border (the text colour at 25 % unless given one).
class TopChip : public QAbstractButton {
    Q_OBJECT
public:
    TopChip(const QString &texto, std::optional<Icono> icono, QWidget *parent = nullptr);
    void setContenido(const QString &texto, std::optional<Icono> icono);
    // Colour of text and icon; none: the theme's text colour.
    void setColorContenido(std::optional<QColor> c);
    void setColorBorde(std::optional<QColor> c);
    // A tappable chip shows the hand cursor.
    void setPulsable(bool pulsable);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<Icono> icono_;
    std::optional<QColor> colorContenido_;
    std::optional<QColor> colorBorde_;
};

// The bar at the top of the home screen: the pages' bar (its height, margins and
// divider) holding the date, the company and the theme and sign-out chips.
class TopBar : public BarraSuperior {
    Q_OBJECT
public:
    TopBar(ContextoApp &app, std::function<QCoro::Task<QImage>(QString)> cargarImagen,
           QWidget *parent = nullptr);

    TopChip *chipFecha() const { return fecha_; }
    TopChip *chipTema() const { return tema_; }
    TopChip *chipSalir() const { return salir_; }
    // The company's logo while one is shown, else the name.
    QLabel *logo() const { return logo_; }
    QLabel *nombre() const { return nombre_; }

    // "Salir": signs the account out, then leaves for "/login".
    QCoro::Task<void> salir();

private:
    void refrescarEmpresa();
    void refrescarTema();
    QCoro::Task<void> cargarLogo(QString direccion, int generacion);

    ContextoApp &app_;
    std::function<QCoro::Task<QImage>(QString)> cargarImagen_;
    TopChip *fecha_;
    TopChip *tema_;
    TopChip *salir_;
    QLabel *logo_;
    QLabel *nombre_;
    QString logoPedido_;
    int generacionLogo_ = 0;
    bool saliendo_ = false;
    QPropertyNotifier configSub_, temaSub_;
};

class HomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit HomeScreen(ContextoApp &app, GanchosHome ganchos = {}, QWidget *parent = nullptr);

    // Whether the full page is shown (false: the spinner page).
    bool paginaCompleta() const;
    TopBar *barra() const { return barra_; }
    AlertasStockBanner *banner() const { return banner_; }
    MainGrid *rejilla() const { return rejilla_; }
    // The registration prompt while it is open.
    DialogRegistroDispositivo *dialogoRegistro() const { return registro_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void construirPagina();
    void alTerminarBusqueda();
    void pedirRegistroSiFalta();
    QCoro::Task<void> comprobarTrasEspera();
    QCoro::Task<void> pedirRegistro();

    ContextoApp &app_;
    GanchosHome ganchos_;
    QStackedLayout *estados_;
    QWidget *spinner_;
    QPointer<QWidget> pagina_;
    QPointer<TopBar> barra_;
    QPointer<AlertasStockBanner> banner_;
    QPointer<MainGrid> rejilla_;
    QPointer<DialogRegistroDispositivo> registro_;
    std::string empresaPagina_;
    QPropertyNotifier empresaSub_, cargadoSub_;
    // Ends the wait before the update check when the screen goes.
    CorteEspera finEsperas_;
};

}  // namespace qx

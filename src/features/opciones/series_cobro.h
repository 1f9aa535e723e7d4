#pragma once
// "/opciones/series": the numbering series and the payment methods, in two tabs under
// one title. The "Series" tab carries the floating "Añadir serie" button. The payment
// tab switches cash, card, Bizum and transfer on or off and keeps the bank accounts
// printed for transfers; "Guardar cambios" writes them to the company's config row in
// one update and then to the session's settings, which the charge dialog and the
// document editor read.

#include "features/opciones/tarjeta_metodo.h"
#include "sesion/contexto_app.h"
#include "shared/models/medio_pago.h"
#include "shared/widgets/iconos.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <vector>

class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace qx {

class IndicadorCircular;
class SeriesContent;

class TabFormasCobro : public QWidget {
    Q_OBJECT
public:
    explicit TabFormasCobro(ContextoApp &app, QWidget *parent = nullptr);

    // Whether the card of `medio` is switched on.
    bool activo(MedioPago medio) const;
    bool guardando() const { return guardando_; }
    // Controls by object name: cards "metodo_efectivo", "metodo_tarjeta",
    // "metodo_bizum", "metodo_transferencia"; "cajaCuentas" with "campoCuentas";
    // "botonGuardarCobros".
    template <typename T> T *control(const QString &nombre) const { return findChild<T *>(nombre); }

    QCoro::Task<void> guardar();

private:
    QWidget *construirCuentas();
    void marcarGuardando(bool si);
    void ajustarCuentas();

    ContextoApp &app_;
    std::vector<TarjetaMetodo *> metodos_;  // in MedioPago::todos() order
    QWidget *cuentas_ = nullptr;
    QPlainTextEdit *campoCuentas_ = nullptr;
    QPushButton *guardar_ = nullptr;
    IndicadorCircular *anillo_ = nullptr;
    bool guardando_ = false;
};

class SeriesCobro : public QWidget {
    Q_OBJECT
public:
    explicit SeriesCobro(ContextoApp &app, QWidget *parent = nullptr);

    QTabBar *pestanas() const { return tabs_; }
    SeriesContent *series() const { return series_; }
    TabFormasCobro *formasCobro() const { return cobros_; }
    QPushButton *botonAnadir() const { return anadir_; }
    int indice() const { return indice_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void colocarBoton();
    void elegir(int indice);

    ContextoApp &app_;
    QTabBar *tabs_ = nullptr;
    QStackedWidget *pila_ = nullptr;
    SeriesContent *series_ = nullptr;
    TabFormasCobro *cobros_ = nullptr;
    QPushButton *anadir_ = nullptr;
    int indice_ = 0;
};

}  // namespace qx

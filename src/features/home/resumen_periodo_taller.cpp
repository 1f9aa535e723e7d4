/*
 * Adds up a workshop's tickets since its last closing and, on request, records them as a closed
 * period. The dialog builds its widgets once; after that a single repaint method puts the current
 * flags and totals on screen, and it is called after each change of state. Opening starts a load
 * that fixes the closing instant and fetches the totals, and the close button later records that
 * same instant and those same totals. Both jobs are coroutines that may outlive the dialog, so
 * they check that it still exists before touching it again.
 */
#include "features/home/resumen_periodo_taller.h"

#include "core/platform/clock.h"
#include "core/platform/fuentes.h"
#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "shared/models/medio_pago.h"
#include "shared/repositories/cierre_repository.h"
#include "shared/services/log_service.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace qx {

namespace {

constexpr qreal kRadio = 20;
constexpr int kAnchoMaximo = 640;
constexpr QRgb kAmbarResumenPeriodoTaller = 0xFFB07D04;

// Writes a colour for a style sheet, with the alpha as QColor holds it, from 0 to 255. The opaque
// amber above becomes rgba(176,125,4,255).
QString rgba(const QColor &c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

QPixmap dibujo(const QColor &color, int px, bool calendario) {
    const qreal dpr = 2.0;
    // The pixmap has twice the logical size in pixels, so 20 gives 40 by 40, to stay sharp on
    // dense screens. Once the ratio is set the painter works in logical units, which is why the
    // icon is drawn into px by px.
    QPixmap pm(QSize(px, px) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    pintarIcono(p, calendario ? Icono::Calendario : Icono::MarcaCirculo, QRectF(0, 0, px, px),
                color, 2.0);
    return pm;
}

// The sheet rising from the bottom of the window. It closes on a click outside it or
// when dragged down. Each opening loads the period anew.
//
// The closing instant is fixed before the tickets are read, and only tickets recorded
// up to it (and after the period start) are counted: the row written says the period
// ended at that instant, so a ticket charged while the sheet is open belongs to the
// next period and is counted exactly once.
class ResumenPeriodoTaller : public DialogRedondeado {
public:
    ResumenPeriodoTaller(QWidget *ventana, ContextoApp &app, std::string empresaId,
                         std::optional<QDateTime> inicio, bool esAvisoMensual,
                         AlCerrarPeriodo alCerrar)
        : DialogRedondeado(ventana, kRadio, true), alCerrar_(std::move(alCerrar)), app_(app),
          empresaId_(std::move(empresaId)), inicio_(std::move(inicio)) {
        setObjectName(QStringLiteral("resumenPeriodo"));
        // Closing deletes the sheet, even with a load or a recording still waiting. This is why
        // the coroutines below hold a QPointer to it.
        setAttribute(Qt::WA_DeleteOnClose);
        anclarAbajo(kAnchoMaximo);
        // The widgets must exist before the first pintar(), which writes to them without checking.
        // Nothing is loaded yet: that starts in abrir().
        construir(esAvisoMensual);
        pintar();
    }

    void abrir() {
        DialogRedondeado::abrir();
        // The sheet is already on screen with its spinner while the load runs; nobody waits for
        // the result here, cargar() repaints by itself.
        sinEsperar(cargar());
    }

protected:
    void mousePressEvent(QMouseEvent *e) override {
        if (!rect().contains(e->position().toPoint())) {
            QDialog::mousePressEvent(e);  // outside: a popup closes
            return;
        }
        // The drag is measured in global coordinates. Local ones would shift along with the sheet
        // as it moves under the pointer and spoil the distance.
        arrastre_ = e->globalPosition().toPoint().y();
        origen_ = pos();
    }
    void mouseMoveEvent(QMouseEvent *e) override {
        if (!arrastre_) return;
        // An upward drag counts as zero, so the sheet cannot be lifted above the place where it
        // was grabbed.
        const int dy = qMax(0, e->globalPosition().toPoint().y() - *arrastre_);
        move(origen_ + QPoint(0, dy));
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        // Without a press inside the sheet there is no drag to finish, and the release takes the
        // dialog's normal course.
        if (!arrastre_) {
            QDialog::mouseReleaseEvent(e);
            return;
        }
        const int dy = e->globalPosition().toPoint().y() - *arrastre_;
        arrastre_.reset();
        // The sheet closes past 120 pixels or a third of its height, whichever is less: 120 for a
        // sheet 450 high, 100 for one 300 high. A shorter drag springs back to the starting
        // position.
        if (dy > qMin(120, height() / 3)) {
            reject();
            return;
        }
        move(origen_);
    }

private:
    // Lays out the whole sheet once. The spinner and the content are both created here and
    // pintar() shows one or the other; the payment method rows are left out because they depend on
    // the loaded totals.
    void construir(bool esAvisoMensual) {
        const QColor texto = QXTheme::de(this).colores().onSurface;
        QVBoxLayout *col = contenido();
        col->setContentsMargins(20, 12, 20, 24);
        col->setSpacing(0);

        col->addWidget(asaArrastre(this), 0, Qt::AlignHCenter);
        col->addSpacing(16);

        // The reminder is decided by the caller when opening and does not change while the sheet
        // lives.
        if (esAvisoMensual) {
            col->addWidget(construirAviso());
            col->addSpacing(14);
        }

        col->addWidget(crearEtiqueta(QStringLiteral("Resumen de periodo"), fuenteTitulo(18, 700),
                                     texto, this, "titulo"));
        col->addSpacing(4);
        const QString desde = inicio_ ? QStringLiteral("Desde ") + formatearFecha(*inicio_) +
                                            QStringLiteral(" hasta hoy")
                                      : QStringLiteral("Desde el inicio");
        col->addWidget(crearEtiqueta(desde, fuenteTexto(13), QXTheme::de(this).textoAtenuado(0.6),
                                     this, "periodo"));
        col->addSpacing(16);

        spinner_ = new IndicadorCircular(28, this);
        spinner_->setObjectName(QStringLiteral("cargando"));
        col->addWidget(spinner_, 0, Qt::AlignHCenter);

        contenido_ = new QWidget(this);
        contenido_->setObjectName(QStringLiteral("contenido"));
        auto *c = new QVBoxLayout(contenido_);
        c->setContentsMargins(0, 0, 0, 0);
        c->setSpacing(0);

        c->addWidget(construirTotales());
        c->addSpacing(14);

        tituloMetodos_ = crearEtiqueta(QStringLiteral("Por método de pago"), fuenteTexto(13, 600),
                                       texto, contenido_, "tituloMetodos");
        c->addWidget(tituloMetodos_);
        metodos_ = new QWidget(contenido_);
        metodos_->setObjectName(QStringLiteral("metodos"));
        metodosLayout_ = new QVBoxLayout(metodos_);
        metodosLayout_->setContentsMargins(0, 6, 0, 6);
        metodosLayout_->setSpacing(4);
        c->addWidget(metodos_);

        auto *divisor = new QFrame(contenido_);
        divisor->setProperty("qxDivisor", true);
        divisor->setFixedHeight(1);
        c->addSpacing(6);
        c->addWidget(divisor);
        c->addSpacing(14);

        c->addWidget(construirBoton());
        col->addWidget(contenido_);
    }

    // "Es el 1 de mes…": the reminder to close the period, on the first of the month.
    QFrame *construirAviso() {
        const QColor ambar = QColor::fromRgba(kAmbarResumenPeriodoTaller);
        auto *aviso = new QFrame(this);
        aviso->setObjectName(QStringLiteral("avisoMensual"));
        aviso->setStyleSheet(
            QStringLiteral("QFrame#avisoMensual { background: %1; border: 1px solid %2; "
                           "border-radius: 10px; }")
                .arg(rgba(conOpacidad(ambar, 0.12)), rgba(conOpacidad(ambar, 0.4))));
        auto *fila = new QHBoxLayout(aviso);
        fila->setContentsMargins(12, 10, 12, 10);
        fila->setSpacing(10);
        auto *ico = new QLabel(aviso);
        ico->setPixmap(dibujo(ambar, 20, true));
        fila->addWidget(ico, 0, Qt::AlignTop);
        auto *msg = crearEtiqueta(
            QStringLiteral(
                "Es el 1 de mes — te recomendamos cerrar el periodo y empezar uno nuevo."),
            fuenteTexto(13, 600), ambar, aviso, "avisoTexto");
        msg->setWordWrap(true);
        fila->addWidget(msg, 1);
        return aviso;
    }

    // Sales total and number of tickets.
    QFrame *construirTotales() {
        const QXTheme &tema = QXTheme::de(this);
        const QColor texto = tema.colores().onSurface;
        const QColor secundario = tema.colores().secondary;
        auto *caja = new QFrame(contenido_);
        caja->setObjectName(QStringLiteral("totales"));
        caja->setStyleSheet(
            QStringLiteral("QFrame#totales { background: %1; border-radius: 14px; }")
                .arg(rgba(conOpacidad(secundario, 0.1))));
        auto *filaTot = new QHBoxLayout(caja);
        filaTot->setContentsMargins(16, 14, 16, 14);
        auto *izq = new QVBoxLayout;
        izq->addWidget(crearEtiqueta(QStringLiteral("Total ventas"), fuenteTexto(12),
                                     conOpacidad(texto, 0.7), caja));
        // Created empty, like the ticket count and the button's text: pintar() fills them in.
        total_ = crearEtiqueta(QString(), fuenteTitulo(22, 700), secundario, caja, "total");
        total_->setProperty("qxSuma", QStringLiteral("aparte"));  // of tickets not listed here
        izq->addWidget(total_);
        filaTot->addLayout(izq, 1);
        auto *der = new QVBoxLayout;
        auto *tk = crearEtiqueta(QStringLiteral("Tickets"), fuenteTexto(12),
                                 conOpacidad(texto, 0.7), caja);
        tk->setAlignment(Qt::AlignRight);
        der->addWidget(tk);
        tickets_ = crearEtiqueta(QString(), fuenteTitulo(22, 700), texto, caja, "tickets");
        tickets_->setAlignment(Qt::AlignRight);
        der->addWidget(tickets_);
        filaTot->addLayout(der);
        return caja;
    }

    // "Cerrar periodo", with its icon or spinner.
    QPushButton *construirBoton() {
        const QColor secundario = QXTheme::de(this).colores().secondary;
        // The button has no text of its own. Its icon, spinner and label are child widgets in a
        // layout, so that pintar() can swap the icon for the spinner while the period is being
        // recorded.
        boton_ = new QPushButton(contenido_);
        boton_->setObjectName(QStringLiteral("cerrarPeriodo"));
        boton_->setFixedHeight(44);
        boton_->setCursor(Qt::PointingHandCursor);
        boton_->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border: none; border-radius: 12px; }"
                           "QPushButton:disabled { background: %2; }")
                .arg(rgba(secundario), rgba(conOpacidad(secundario, 0.5))));
        auto *filaBoton = new QHBoxLayout(boton_);
        filaBoton->setContentsMargins(12, 0, 12, 0);
        filaBoton->setSpacing(8);
        filaBoton->addStretch();
        iconoBoton_ = new QLabel(boton_);
        iconoBoton_->setPixmap(dibujo(Qt::white, 20, false));
        filaBoton->addWidget(iconoBoton_);
        spinnerBoton_ = new IndicadorCircular(16, boton_);
        spinnerBoton_->setColor(Qt::white);
        filaBoton->addWidget(spinnerBoton_);
        textoBoton_ =
            crearEtiqueta(QString(), fuenteTexto(15, 700), Qt::white, boton_, "textoBoton");
        filaBoton->addWidget(textoBoton_);
        filaBoton->addStretch();
        for (QWidget *w :
             {static_cast<QWidget *>(iconoBoton_), static_cast<QWidget *>(spinnerBoton_),
              static_cast<QWidget *>(textoBoton_)})
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(boton_, &QPushButton::clicked, this, [this] {
            // cerrarPeriodo() raises the flag before its first wait, so a second click cannot
            // record the period twice.
            if (!cerrando_) sinEsperar(cerrarPeriodo());
        });
        return boton_;
    }

    // Brings every changing widget in line with the flags and periodo_. It can be called at any
    // time after construir() and any number of times; whoever changes that state must call it
    // afterwards.
    void pintar() {
        spinner_->setVisible(cargando_);
        contenido_->setVisible(!cargando_);
        total_->setText(formatearMoneda(periodo_.totalVentas));
        tickets_->setText(QString::number(periodo_.numTickets));
        // takeAt() hands the layout item over to the caller, so it is deleted here. The row widget
        // belongs to metodos_, not to the item, and has to be released separately.
        while (QLayoutItem *item = metodosLayout_->takeAt(0)) {
            if (item->widget()) item->widget()->deleteLater();
            delete item;
        }
        const QColor texto = QXTheme::de(this).colores().onSurface;
        for (const auto &[clave, importe] : periodo_.porMetodo) {
            auto *fila = new QWidget(metodos_);
            auto *h = new QHBoxLayout(fila);
            h->setContentsMargins(0, 0, 0, 0);
            const QString nombre = QString::fromStdString(clave);
            // The row shows the method's label, while the object names are built from the stored
            // key, which does not depend on the wording.
            auto *l = crearEtiqueta(MedioPago::etiquetaDe(clave), fuenteTexto(14),
                                    conOpacidad(texto, 0.8), fila);
            l->setObjectName(QStringLiteral("metodo_") + nombre);
            h->addWidget(l, 1);
            auto *a = crearEtiqueta(formatearMoneda(importe), fuenteTexto(14, 600), texto, fila);
            a->setObjectName(QStringLiteral("importe_") + nombre);
            h->addWidget(a);
            metodosLayout_->addWidget(fila);
        }
        tituloMetodos_->setVisible(!periodo_.porMetodo.empty());
        metodos_->setVisible(!periodo_.porMetodo.empty());
        // Closing needs the period's totals: after a failed load there are none to record.
        boton_->setEnabled(cargado_ && !cerrando_);
        boton_->setToolTip(
            cargado_ ? QString() : QStringLiteral("No se pudieron leer los tickets del periodo"));
        iconoBoton_->setVisible(!cerrando_);
        spinnerBoton_->setVisible(cerrando_);
        textoBoton_->setText(cerrando_ ? QStringLiteral("Cerrando...")
                                       : QStringLiteral("Cerrar periodo"));
        // Showing or hiding the content and adding rows change the height needed, so the sheet is
        // resized last.
        adjustSize();
    }

    QCoro::Task<void> cargar() {
        // Taken before the first wait: afterwards this pointer is the one way to tell whether the
        // sheet still exists.
        QPointer<ResumenPeriodoTaller> yo(this);
        CierreRepository cierres = app_.repositorios.cierres(empresaId_);
        // Kept in UTC and used again by cerrarPeriodo(). If the sheet opens at 10:00 and the
        // button is pressed at 10:05, the period ends at 10:00, and a ticket from 10:03 falls into
        // the next one.
        cierre_ = Clock::actual().now().toUTC();
        std::optional<CierreRepository::Periodo> periodo;
        try {
            periodo = co_await cierres.periodo(inicio_, cierre_);
        } catch (...) {
        }
        // No member may be read or written before this check, since the user can close the sheet
        // during the query.
        if (!yo) co_return;
        cargando_ = false;
        if (periodo) {
            cargado_ = true;
            periodo_ = std::move(*periodo);
        }
        pintar();
    }

    // Records the loaded period, then reports it and closes the sheet. On failure the sheet stays
    // open with its instant and totals unchanged, so a second try records exactly the same period.
    QCoro::Task<void> cerrarPeriodo() {
        QPointer<ResumenPeriodoTaller> yo(this);
        CierreRepository cierres = app_.repositorios.cierres(empresaId_);
        // Set and painted before the wait, so that the button is disabled and shows its spinner
        // while the recording runs.
        cerrando_ = true;
        pintar();
        std::optional<QString> error;
        try {
            co_await cierres.registrarPeriodo(inicio_, cierre_, periodo_);
        } catch (...) {
            // The text is taken inside the handler because current_exception() has nothing to
            // return once it ends. It is shown further down, after the check that the sheet is
            // still there.
            error = QString::fromStdString(textoDeError(std::current_exception()));
        }
        if (!yo) co_return;
        if (!error) {
            // The callback gets the instant in UTC, before the sheet closes. It is foreign code
            // and might destroy the sheet, hence the second check before accept().
            if (alCerrar_) alCerrar_(cierre_);
            if (!yo) co_return;
            accept();
            co_return;
        }
        cerrando_ = false;
        // The button is made usable again before the error is shown.
        pintar();
        mostrarError(this, QStringLiteral("Error: ") + *error);
    }

    AlCerrarPeriodo alCerrar_;
    ContextoApp &app_;
    std::string empresaId_;
    // Start of the period; empty means counting from the beginning.
    std::optional<QDateTime> inicio_;
    // End of the period, set by cargar(); invalid until then.
    QDateTime cierre_;
    bool cargando_ = true;
    // True after a successful load alone. Together with cargando_ it tells apart loading, loaded
    // and failed.
    bool cargado_ = false;
    bool cerrando_ = false;
    CierreRepository::Periodo periodo_;
    // Global height of the pointer when the drag began; empty when there is no drag.
    std::optional<int> arrastre_;
    // Position of the sheet at the press, to which an unfinished drag returns.
    QPoint origen_;

    // All the widgets below belong to their Qt parents and go with the sheet; these pointers just
    // reach them.
    IndicadorCircular *spinner_ = nullptr;
    QWidget *contenido_ = nullptr;
    QLabel *total_ = nullptr;
    QLabel *tickets_ = nullptr;
    QLabel *tituloMetodos_ = nullptr;
    QWidget *metodos_ = nullptr;
    QVBoxLayout *metodosLayout_ = nullptr;
    QPushButton *boton_ = nullptr;
    QLabel *iconoBoton_ = nullptr;
    IndicadorCircular *spinnerBoton_ = nullptr;
    QLabel *textoBoton_ = nullptr;
};

}  // namespace

void mostrarResumenPeriodoTaller(QWidget *contexto, ContextoApp &app, const std::string &empresaId,
                                 std::optional<QDateTime> inicio, bool esAvisoMensual,
                                 AlCerrarPeriodo alCerrar) {
    // The pointer is not kept because the sheet deletes itself on closing. A null contexto gives a
    // sheet with no parent window.
    auto *sheet = new ResumenPeriodoTaller(contexto ? contexto->window() : nullptr, app, empresaId,
                                           std::move(inicio), esAvisoMensual, std::move(alCerrar));
    sheet->abrir();
}

}  // namespace qx

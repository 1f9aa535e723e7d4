/*
 * Loads the company's devices and shows them as cards, or shows the loading, empty or error state
 * in their place. Every refresh takes the same path: recargar() starts cargar(), which asks the
 * repository and passes the result to mostrar(), which replaces all the cards. The signals of the
 * cards lead back to recargar(), so a change is seen by reading the list again and not by patching
 * a card. A generation counter lets the newest load win when several overlap.
 */
#include "features/opciones/dispositivos_screen.h"
#include "core/util/fechas.h"
#include "features/opciones/dialog_editar_dispositivo.h"
#include "features/opciones/dispositivo_card.h"

#include "core/platform/clock.h"
#include "core/util/tareas.h"
#include "core/util/texto.h"
#include "features/opciones/piezas_opciones.h"
#include "shared/services/log_service.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/pila_estados.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx {

// The load goes last because cargar() runs at once up to its first suspension and already uses
// pila_ to show the loading state.
DispositivosScreen::DispositivosScreen(ContextoApp &app, QWidget *parent)
    : QWidget(parent), app_(app) {
    setObjectName(QStringLiteral("DispositivosScreen"));
    auto *caja = new QVBoxLayout(this);
    caja->setContentsMargins(0, 0, 0, 0);
    caja->setSpacing(0);
    opciones::barraSuperior(caja, app_, QStringLiteral("Dispositivos"),
                            QStringLiteral("Equipos registrados en esta empresa"));
    // Empty: a computer, the title and what registers a device.
    auto *vacio = new QWidget;
    vacio->setObjectName(QStringLiteral("sinDispositivos"));
    auto *cv = new QVBoxLayout(vacio);
    cv->addStretch(1);
    auto *iv = new QLabel(vacio);
    iv->setPixmap(
        iconoPlataforma("escritorio", QXTheme::actual().colorTexto(EstiloTexto::LabelSmall))
            .pixmap(48, 48));
    cv->addWidget(iv, 0, Qt::AlignCenter);
    auto *tv = new QLabel(QStringLiteral("Sin equipos registrados"), vacio);
    tv->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 16px;"));
    cv->addWidget(tv, 0, Qt::AlignCenter);
    auto *sv = new QLabel(
        QStringLiteral("Los equipos se registran al abrir la app\npor primera vez."), vacio);
    sv->setAlignment(Qt::AlignCenter);
    cv->addWidget(sv, 0, Qt::AlignCenter);
    cv->addStretch(1);
    auto *scroll = crearDesplazamiento(nullptr, nullptr, Desplazamiento::libre);
    lista_ = new QWidget;
    cajaLista_ = new QVBoxLayout(lista_);
    cajaLista_->setContentsMargins(20, 16, 20, 16);
    cajaLista_->setSpacing(10);
    scroll->setWidget(lista_);
    pila_ = new PilaEstados(vacio, scroll, this);
    pila_->etiquetaError()->setObjectName(QStringLiteral("errorDispositivos"));
    caja->addWidget(pila_, 1);
    recargar();
}

QString DispositivosScreen::textoError() const { return pila_->etiquetaError()->text(); }

QList<DispositivoCard *> DispositivosScreen::cards() const {
    // Cards are created as direct children of lista_, so the search needs no list of its own and
    // does not descend into the cards.
    return lista_->findChildren<DispositivoCard *>(QString(), Qt::FindDirectChildrenOnly);
}

void DispositivosScreen::recargar() { sinEsperar(cargar()); }

QCoro::Task<void> DispositivosScreen::cargar() {
    QPointer<DispositivosScreen> yo(this);
    // Each load takes the next number. If load 2 starts while load 1 is waiting, load 1 resumes
    // with gen 1 against generacion_ 2 and ends without touching the screen, whether it brought a
    // list or a failure.
    const int gen = ++generacion_;
    pila_->mostrarCargando();
    const std::string empresa = app_.sesion.empresaId.value();
    std::vector<Dispositivo> lista;
    std::exception_ptr fallo;
    // With no company there is nothing to ask for; the list stays empty and the empty state is
    // shown.
    if (!empresa.empty()) {
        try {
            lista = co_await app_.dispositivos.listarPorEmpresa(empresa);
        } catch (...) {
            fallo = std::current_exception();
        }
    }
    if (!yo || gen != generacion_) co_return;
    if (fallo) {
        pila_->mostrarError(QString::fromStdString(textoDeError(fallo)));
        co_return;
    }
    mostrar(lista);
}

void DispositivosScreen::mostrar(const std::vector<Dispositivo> &lista) {
    // Deleting a card also takes its item out of the layout, so the loop after it finds what is
    // left, such as the stretch of the previous fill. cards() returns a separate list, which makes
    // deleting during the walk possible.
    for (auto *c : cards()) delete c;
    while (QLayoutItem *i = cajaLista_->takeAt(0)) delete i;
    if (lista.empty()) {
        pila_->mostrarVacio();
        return;
    }
    const auto &actual = app_.sesion.dispositivoActual.value();
    for (const Dispositivo &d : lista) {
        // This device is recognised by deviceId, not by the id used in the repository calls.
        // Without a current device in the session no card is marked.
        const bool esEste = actual && actual->deviceId == d.deviceId;
        auto *card = new DispositivoCard(app_, d, esEste, lista_);
        connect(card, &DispositivoCard::cambiado, this, &DispositivosScreen::recargar);
        // Copied for the lambda, which outlives the loaded list that `d` refers to.
        const std::string nombre = d.nombre;
        connect(card, &DispositivoCard::eliminado, this, [this, nombre](bool eraEste) {
            // Cleared before the reload, so the new cards are not compared with a registration
            // that has just been deleted.
            if (eraEste) app_.sesion.dispositivoActual = std::nullopt;
            recargar();
            mostrarConfirmacion(this, QStringLiteral("\"%1\" eliminado").arg(q(nombre)));
        });
        cajaLista_->addWidget(card);
    }
    cajaLista_->addStretch(1);
    pila_->mostrarLista();
}

QString DispositivosScreen::textoUltimoAcceso(const QDateTime &ultimo, const QDateTime &ahora) {
    // A negative difference, when the other device's clock runs ahead, also falls under "Ahora
    // mismo". Integer division rounds down: 779 s gives 12 min and 14340 s gives 3 h. From 86400 s
    // on, the date and time are shown.
    const qint64 s = ultimo.secsTo(ahora);
    if (s < 5 * 60) return QStringLiteral("Ahora mismo");
    if (s < 3600) return QStringLiteral("Hace %1 min").arg(s / 60);
    if (s < 86400) return QStringLiteral("Hace %1 h").arg(s / 3600);
    const QDateTime local = ultimo.toLocalTime();
    return formatearCamposFecha(local, FormaFecha::DiaMes) + QStringLiteral(" · ") +
           local.toString(QStringLiteral("HH:mm"));
}

QString DispositivosScreen::etiquetaPlataforma(const std::string &plataforma) {
    if (plataforma == "movil") return QStringLiteral("Móvil");
    if (plataforma == "web") return QStringLiteral("Web");
    return QStringLiteral("Escritorio");
}

}  // namespace qx

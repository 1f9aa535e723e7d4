/*
 * Lets an employee say who they are: a dialog lists the employees as cards, asks for the PIN of
 * those who have one, and hands the chosen user to the caller. The dialog holds a stack whose page
 * 0 is the list; a PIN pad is added above it and removed on cancel. The list follows the session's
 * employee flow, being redrawn on each change of its state, and both the subscription and the
 * observation last until the dialog is destroyed. The PIN step can also be used alone with another
 * stack.
 */
#include "features/comun/selector_camarero.h"

#include "core/platform/fuentes.h"
#include "core/util/pin_almacenado.h"
#include "features/comun/texto_legible.h"
#include "sesion/flujos_sesion.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/pin_entry_widget.h"
#include "shared/widgets/qx_theme.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace qx {

namespace {

constexpr int kAncho = 300;

QString textoRol(UserRole r) {
    switch (r) {
    case UserRole::admin:
        return QStringLiteral("Admin");
    case UserRole::encargado:
        return QStringLiteral("Encargado");
    default:
        return QStringLiteral("Empleado");
    }
}

// A text in the program's font at `px` pixels and `peso`.
QLabel *texto(const QString &t, qreal px, int peso, QWidget *padre) {
    auto *l = new QLabel(t, padre);
    l->setFont(fuenteTexto(px, peso));
    return l;
}

// One employee's card: the initial in the accent circle, the first name and the role.
QPushButton *tarjetaCamarero(const QXUser &u, QWidget *padre) {
    const EsquemaColores &c = QXTheme::de(padre).colores();
    auto *b = new QPushButton(padre);
    b->setObjectName(QStringLiteral("camarero_") + QString::fromStdString(u.id));
    b->setFixedSize(120, 96);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:12px;"
                                    "padding:0;background:%2}")
                         .arg(c.outline.name(QColor::HexArgb), c.surface.name(QColor::HexArgb)));
    auto *col = new QVBoxLayout(b);
    col->setSpacing(2);
    const QString nombre = primerNombre(u);
    auto *circulo = texto(nombre.isEmpty() ? QString() : nombre.left(1).toUpper(), 16, 700, b);
    circulo->setFixedSize(36, 36);
    circulo->setAlignment(Qt::AlignCenter);
    circulo->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:18px")
                               .arg(QColor(colores::acento).name()));
    col->addWidget(circulo, 0, Qt::AlignHCenter);
    auto *nom = texto(nombre, 13, 700, b);
    nom->setAlignment(Qt::AlignCenter);
    // The width is measured with the label's font, so this comes after the font is set; 108 leaves
    // 6 pixels on each side of the 120 pixel card.
    nom->setText(nom->fontMetrics().elidedText(nombre, Qt::ElideRight, 108));
    col->addWidget(nom);
    auto *rol = texto(textoRol(u.rol), 11, 400, b);
    rol->setAlignment(Qt::AlignCenter);
    rol->setStyleSheet(QStringLiteral("color:%1").arg(c.onSurfaceVariant.name(QColor::HexArgb)));
    col->addWidget(rol);
    return b;
}

}  // namespace

// Outer spaces are trimmed and repeated ones skipped, so "  Ana  López" gives "Ana"; a blank name
// gives an empty text.
QString primerNombre(const QXUser &u) {
    return QString::fromStdString(u.nombre).trimmed().section(QLatin1Char(' '), 0, 0,
                                                              QString::SectionSkipEmpty);
}

// Expects the stack to have its base page at index 0 already, as cancelling returns there. On
// success the pad is left in place, and alAcertar decides what happens next.
void mostrarPinEmpleado(QStackedWidget *pila, const QXUser &u, VerificacionPinPad verificacion,
                        std::function<void()> alAcertar, int ancho) {
    if (!pila) return;
    const std::string almacenado = u.pin.value_or(std::string());
    const int largo = longitudPin(almacenado);
    PinEntryWidget::Parametros p;
    // The pad takes 4 to 6 digits: a length of 0 or 3 gives 4, 5 stays 5, and 8 gives 6.
    p.longitud = largo == 0 ? 4 : std::clamp(largo, 4, 6);
    p.titulo = primerNombre(u);
    p.verificar = std::move(verificacion.verificar);
    p.mensajeError = std::move(verificacion.mensajeError);
    p.onExito = std::move(alAcertar);
    QPointer<QStackedWidget> guardia(pila);
    p.onCancelar = [guardia] {
        if (!guardia) return;
        QWidget *w = guardia->currentWidget();
        guardia->setCurrentIndex(0);
        // Only a page above index 0 is removed, so the base page survives a repeated cancel. The
        // pad is deleted later because this callback belongs to it and may still be running.
        if (w && guardia->indexOf(w) > 0) {
            guardia->removeWidget(w);
            w->deleteLater();
        }
    };
    auto *pad = new PinEntryWidget(std::move(p), pila);
    pad->setObjectName(QStringLiteral("pinCamarero"));
    if (ancho > 0) pad->setFixedWidth(ancho);
    pila->addWidget(pad);
    pila->setCurrentWidget(pad);
}

// The dialog deletes itself on closing, so the returned pointer is good only while it is open.
// alElegir runs only when a user is chosen, not on rejection.
QDialog *mostrarSelectorCamarero(QWidget *contexto, ContextoApp &app, TextosSelectorCamarero textos,
                                 std::function<void(QXUser)> alElegir) {
    auto *d = new DialogRedondeado(contexto->window(), 18, true);
    d->setObjectName(textos.nombreDialogo);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setFixedWidth(kAncho + 48);
    d->contenido()->addWidget(texto(QStringLiteral("¿Quién eres?"), 17, 700, d));
    auto *pila = new QStackedWidget(d);
    d->contenido()->addWidget(pila);
    auto *lista = new QWidget(pila);
    lista->setObjectName(QStringLiteral("listaCamareros"));
    auto *colLista = new QVBoxLayout(lista);
    colLista->setContentsMargins(0, 0, 0, 0);
    pila->addWidget(lista);

    FlujosSesion &flujos = app.flujos;
    auto observacion = std::make_shared<std::shared_ptr<void>>(flujos.empleados.observar());
    FlujosSesion *fl = &flujos;
    ContextoApp *ctx = &app;
    QPointer<QDialog> yo(d);
    QPointer<QStackedWidget> pilaP(pila);
    // The dialog is accepted before the caller hears of the choice, and the guard ignores a choice
    // that arrives after the dialog is gone.
    auto elegir = [yo, alElegir](const QXUser &u) {
        if (!yo) return;
        yo->accept();
        alElegir(u);
    };
    auto pulsar = [pilaP, elegir, ctx](const QXUser &u) {
        if (u.pin && !u.pin->empty())
            mostrarPinEmpleado(
                pilaP, u, verificacionPinEmpleado(*ctx, u), [elegir, u] { elegir(u); }, 280);
        else
            elegir(u);
    };
    // Each state of the list is drawn on a page of its own, which replaces the last.
    auto pagina = std::make_shared<QPointer<QWidget>>();
    auto pintar = [=] {
        if (!yo) return;
        if (*pagina) {
            (*pagina)->hide();
            (*pagina)->deleteLater();
        }
        auto *w = new QWidget(lista);
        *pagina = w;
        auto *col = new QVBoxLayout(w);
        col->setContentsMargins(0, 0, 0, 0);
        colLista->addWidget(w);
        const EstadoFlujo<std::vector<QXUser>> e = fl->empleados.estado.value();
        // Loading is tested first, then failure. Both return early, so the button to go on without
        // choosing appears only with a finished list.
        if (e.cargando) {
            auto *esp = new IndicadorCircular(24, w);
            esp->setFixedHeight(80);
            col->addWidget(esp, 0, Qt::AlignCenter);
            return;
        }
        if (e.error) {
            auto *l =
                texto(QStringLiteral("Error: ") + QString::fromStdString(*e.error), 13, 400, w);
            l->setObjectName(QStringLiteral("errorCamareros"));
            l->setWordWrap(true);
            col->addWidget(l);
            return;
        }
        auto *tarjetas = new QWidget(w);
        auto *rejilla = new QGridLayout(tarjetas);
        rejilla->setContentsMargins(0, 4, 0, 4);
        rejilla->setSpacing(8);
        int n = 0;
        for (const QXUser &u : e.valor.value_or(std::vector<QXUser>{})) {
            // Skipped users do not advance n, so the two-column grid has no gaps: the third card
            // shown has n = 2 and goes to row 1, column 0.
            if (!u.activo || u.rol == UserRole::fichaje) continue;
            QPushButton *b = tarjetaCamarero(u, tarjetas);
            QObject::connect(b, &QPushButton::clicked, b, [u, pulsar] { pulsar(u); });
            rejilla->addWidget(b, n / 2, n % 2);
            ++n;
        }
        // Reached with an empty list and also when the filter above skips everyone.
        if (n == 0) {
            delete tarjetas;
            auto *l = texto(QStringLiteral("No hay usuarios configurados"), 13, 400, w);
            l->setObjectName(QStringLiteral("sinCamareros"));
            col->addWidget(l);
        } else {
            col->addWidget(tarjetas, 0, Qt::AlignHCenter);
        }
        auto *seguir = new QPushButton(textos.textoSinElegir, w);
        seguir->setObjectName(textos.nombreSinElegir);
        seguir->setProperty("qxVariante", QStringLiteral("tenue"));
        seguir->setCursor(Qt::PointingHandCursor);
        seguir->setMinimumHeight(38);
        QObject::connect(seguir, &QPushButton::clicked, yo.data(), &QDialog::reject);
        col->addWidget(seguir, 0, Qt::AlignHCenter);
    };
    // QPropertyNotifier cannot be copied, so it is shared to let the handler below hold it.
    auto sub = std::make_shared<QPropertyNotifier>(flujos.empleados.estado.addNotifier(pintar));
    QObject::connect(d, &QObject::destroyed, [sub, observacion]() mutable {
        // The subscription ends before the observation is released, so a state change caused by
        // the release cannot start a drawing.
        sub.reset();
        observacion.reset();
    });
    pintar();
    d->abrir();
    return d;
}

}  // namespace qx

/*
 * Builds the two dialogs the waiter uses on a product or a line: choosing options and editing a
 * line. Both come back already open, and the answer travels through the caller's callback, not
 * through the dialog's result. The main button of the shared foot only runs a function, and that
 * function decides whether to close, which is how the editor can refuse a price and stay open. The
 * dialogs delete themselves on closing, so a caller must not keep the returned pointer beyond that
 * without guarding it.
 */
#include "features/comandero/dialogos_comandero.h"

#include "core/util/dinero.h"
#include "shared/models/venta_tpv.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <set>

namespace qx {

namespace {

// Writes the alpha too (#AARRGGBB), which the translucent colours from conOpacidad need in a style
// sheet.
QString css(const QColor &c) { return c.name(QColor::HexArgb); }

// The foot of the dialog: "Cancelar" and the main action, which calls `alSi`.
void acciones(DialogRedondeado *d, const QString &textoSi, const QColor &color,
              std::function<void()> alSi) {
    auto *no = new QPushButton(QStringLiteral("Cancelar"), d);
    no->setObjectName(QStringLiteral("botonCancelar"));
    no->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;color:%1;"
                                     "padding:0 12px}")
                          .arg(css(conOpacidad(QXTheme::de(d).colores().onSurface, 0.6))));
    auto *si = new QPushButton(textoSi, d);
    si->setObjectName(QStringLiteral("botonGuardar"));
    si->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;"
                                     "border-radius:10px;padding:0 16px;font-weight:700}")
                          .arg(css(color)));
    si->setMinimumHeight(38);
    no->setMinimumHeight(38);
    // The button does not close the dialog by itself; alSi has to call accept() when the answer is
    // good.
    QObject::connect(si, &QPushButton::clicked, d, [alSi] { alSi(); });
    filaPie(d->contenido(), d, no, si);
}

}  // namespace

// The callback receives positions in producto.opciones, not names, in ascending order whatever the
// order of the taps: tapping option 2 and then option 0 gives {0, 2}. Choosing nothing is allowed
// and gives an empty list.
QDialog *mostrarDialogoOpcionesComandero(QWidget *contexto, const Producto &producto,
                                         std::function<void(std::vector<std::size_t>)> alAnadir) {
    auto *d = new DialogRedondeado(contexto->window(), 18, true);
    d->setObjectName(QStringLiteral("dialogoOpcionesComandero"));
    // A tap on another product closes it and adds that product.
    d->pasarToqueFuera();
    d->setAttribute(Qt::WA_DeleteOnClose);
    const EsquemaColores &c = QXTheme::de(contexto).colores();
    QLabel *nombre = crearEtiqueta(QString::fromStdString(producto.nombre), 15, true, d);
    nombre->setWordWrap(true);
    d->contenido()->addWidget(nombre);
    auto *cuerpo = new QWidget(d);
    cuerpo->setFixedWidth(280);
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(6);
    // Shared between the option buttons and the main action, which both run after this function
    // has returned. Holding positions keeps two options with the same name apart.
    auto elegidas = std::make_shared<std::set<std::size_t>>();
    for (std::size_t i = 0; i < producto.opciones.size(); ++i) {
        const OpcionProducto &o = producto.opciones[i];
        QString texto = QString::fromStdString(o.nombre);
        if (o.precioExtra > 0) texto += QStringLiteral("   +") + textoImporteTpv(o.precioExtra);
        auto *b = new QPushButton(texto, cuerpo);
        b->setObjectName(QStringLiteral("opcion_%1").arg(i));
        b->setCheckable(true);
        b->setMinimumHeight(40);
        // Takes the option and the colours by value, since the product reference need not outlive
        // this call. The whole text is rebuilt each time because the mark is part of it: "○  "
        // turns into "●  ", and the supplement follows only when it is above 0.
        auto pintar = [b, c, o](bool on) {
            QString t = (on ? QStringLiteral("●  ") : QStringLiteral("○  ")) +
                        QString::fromStdString(o.nombre);
            if (o.precioExtra > 0) t += QStringLiteral("   +") + textoImporteTpv(o.precioExtra);
            b->setText(t);
            b->setStyleSheet(
                QStringLiteral("QPushButton{text-align:left;padding:0 12px;border-radius:8px;"
                               "background:%1;border:%2;color:%3}")
                    .arg(css(on ? conOpacidad(QColor(colores::acento), 0.12)
                                : conOpacidad(c.onSurface, 0.06)),
                         on ? QStringLiteral("1px solid ") +
                                  css(conOpacidad(QColor(colores::acento), 0.4))
                            : QStringLiteral("none"),
                         css(on ? QColor(colores::acento) : c.onSurface)));
        };
        pintar(false);
        // The set and the look change in the same handler, so what is painted as chosen is what
        // will be added. A second tap takes the position out again.
        QObject::connect(b, &QPushButton::toggled, b, [elegidas, i, pintar](bool on) {
            if (on)
                elegidas->insert(i);
            else
                elegidas->erase(i);
            pintar(on);
        });
        col->addWidget(b);
    }
    d->contenido()->addWidget(cuerpo);
    acciones(d, QStringLiteral("Añadir"), QColor(colores::acento), [d, elegidas, alAnadir] {
        // The waiter's answer goes first; the dialog closes afterwards.
        alAnadir(std::vector<std::size_t>(elegidas->begin(), elegidas->end()));
        d->accept();
    });
    d->abrir();
    return d;
}

// Hands over the observation and the price together, or nothing at all if the price is refused.
// The callback runs before the dialog closes.
QDialog *mostrarDialogoEditarLineaComandero(
    QWidget *contexto, const LineaTPV &linea,
    std::function<void(std::optional<std::string>, std::optional<double>)> alGuardar) {
    auto *d = new DialogRedondeado(contexto->window(), 18, true);
    d->setObjectName(QStringLiteral("dialogoEditarLineaComandero"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto *cab = new QHBoxLayout;
    auto *lapiz = new QLabel(QStringLiteral("✎"), d);
    lapiz->setStyleSheet(
        QStringLiteral("color:%1;font-size:18px").arg(css(QColor(colores::ambar))));
    cab->addWidget(lapiz);
    QLabel *t = crearEtiqueta(QString::fromStdString(linea.nombre), 15, true, d);
    t->setWordWrap(true);
    // Leaves room for two lines of the name and a small margin, so a long name cannot push the
    // fields down.
    t->setMaximumHeight(t->fontMetrics().lineSpacing() * 2 + 4);
    cab->addWidget(t, 1);
    d->contenido()->addLayout(cab);
    auto *cuerpo = new QWidget(d);
    cuerpo->setFixedWidth(280);
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 4, 0, 4);
    col->addWidget(new QLabel(QStringLiteral("💬  Observación"), cuerpo));
    auto *obs = new QPlainTextEdit(cuerpo);
    obs->setObjectName(QStringLiteral("campoObservacion"));
    obs->setPlaceholderText(QStringLiteral("Ej: sin cebolla, poco hecho..."));
    obs->setPlainText(QString::fromStdString(linea.observacion.value_or("")));
    obs->setFixedHeight(obs->fontMetrics().lineSpacing() * 2 + 32);
    col->addWidget(obs);
    // Stays null for a line with a fixed price; the save handler must look at editable before
    // touching it.
    QLineEdit *precio = nullptr;
    if (linea.precioEditable) {
        col->addWidget(new QLabel(QStringLiteral("€  Precio (PVP)"), cuerpo));
        precio = new QLineEdit(formatearFijo(linea.precio, 2), cuerpo);
        precio->setObjectName(QStringLiteral("campoPrecio"));
        precio->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        col->addWidget(precio);
    }
    d->contenido()->addWidget(cuerpo);
    // Copied because the line is only a reference and the handler runs later.
    const bool editable = linea.precioEditable;
    acciones(d, QStringLiteral("Guardar"), QColor(colores::ambar),
             [d, obs, precio, editable, alGuardar] {
                 // An empty price reaches the callback in two cases: the price cannot be edited,
                 // or the text was accepted without giving a number.
                 std::optional<double> p;
                 if (editable) {
                     const auto r = leerPrecioComandero(precio->text());
                     // Leaves before alGuardar, so an edited observation is not handed over either
                     // until the price is corrected.
                     if (!r.aceptado) return;  // stays open
                     p = r.precio;
                 }
                 // Spaces around the text are dropped, and a blank observation becomes none: "
                 // sin sal " is handed over as "sin sal", and "   " as no value.
                 const QString o = obs->toPlainText().trimmed();
                 std::optional<std::string> texto;
                 if (!o.isEmpty()) texto = o.toStdString();
                 alGuardar(std::move(texto), p);
                 d->accept();
             });
    d->abrir();
    // Comes after opening, so the waiter can type the observation at once even when there is a
    // price field.
    obs->setFocus();
    return d;
}

}  // namespace qx

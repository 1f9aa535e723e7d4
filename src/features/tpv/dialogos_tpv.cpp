/*
 * Builds the counter's dialogs and passes on what the user decides through callbacks or hooks.
 * Each mostrar function creates a dialog that deletes itself on closing, opens it and returns at
 * once, so the returned pointer is good only while the dialog lives. The options dialog keeps the
 * chosen indexes in one set that its chips, total and add button share; the line editor hands its
 * fields to an EditorLinea, which reads them before closing. The gift ticket runs two coroutines,
 * one that fills the preview and one that prints, both holding QPointers because the dialog may
 * close while they wait.
 */
#include "features/tpv/dialogos_tpv.h"

#include "core/util/dinero.h"
#include "features/comun/texto_legible.h"
#include "shared/widgets/aviso_impresion.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_theme.h"
#include "shared/widgets/visor_pdf.h"

#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <set>

namespace qx {

namespace {

QString css(const QColor &c) { return c.name(QColor::HexArgb); }
const QColor kNaranjaChip = QColor::fromRgba(0xFFE07B00);

QPushButton *lleno(const QString &nombre, const QString &texto, const QColor &color,
                   QWidget *padre) {
    auto *b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(38);
    b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;"
                                    "border-radius:10px;font-weight:700;padding:0 16px}")
                         .arg(css(color)));
    return b;
}

QPushButton *plano(const QString &nombre, const QString &texto, QWidget *padre) {
    auto *b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(38);
    b->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;color:%1;"
                                    "padding:0 12px}")
                         .arg(css(QXTheme::actual().colores().onSurfaceVariant)));
    return b;
}

// Lays out its children left to right, wrapping, 8 pixels apart.
class Envoltura : public QWidget {
public:
    explicit Envoltura(int ancho, QWidget *padre) : QWidget(padre), ancho_(ancho) {}
    QSize sizeHint() const override { return {ancho_, alturaPara(ancho_)}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return alturaPara(w); }
    // Places the children again (after their texts changed).
    void recolocar() {
        // Texts that grew or shrank can change the number of rows: the children are placed first,
        // then the height they now need becomes the minimum.
        alturaPara(width(), true);
        setMinimumHeight(alturaPara(width()));
        updateGeometry();
    }

protected:
    void resizeEvent(QResizeEvent *) override { alturaPara(width(), true); }

private:
    // Walks the children in creation order and returns the height they take at width w; with
    // colocar it also moves them, otherwise it just measures. For w = 340 and three children of
    // 150 × 34, the first sits at x = 0, the second at 158, and the third would end at 316 + 150 =
    // 466, so it starts a row at y = 34 + 8 = 42 and the result is 42 + 34 = 76. Without children
    // it is 0.
    int alturaPara(int w, bool colocar = false) const {
        int x = 0, y = 0, fila = 0;
        for (QWidget *c : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            // There is no layout to apply minimum and maximum sizes, so it is done by hand: a chip
            // with a hint of 28 and a minimum of 34 counts as 34.
            const QSize s = c->sizeHint().expandedTo(c->minimumSize()).boundedTo(c->maximumSize());
            // The x > 0 test leaves a child wider than w on the row it starts, instead of wrapping
            // it below an empty one.
            if (x > 0 && x + s.width() > w) {
                x = 0;
                y += fila + 8;
                fila = 0;
            }
            if (colocar) const_cast<QWidget *>(c)->setGeometry(x, y, s.width(), s.height());
            x += s.width() + 8;
            fila = std::max(fila, s.height());
        }
        return y + fila;
    }
    int ancho_;
};

}  // namespace

// ---------------------------------------------------------------- product options

QDialog *mostrarDialogoOpciones(QWidget *contexto, const Producto &producto,
                                std::function<void(std::vector<std::size_t>)> alAnadir) {
    auto *d = new DialogRedondeado(contexto->window(), 18, true);
    d->setObjectName(QStringLiteral("dialogoOpciones"));
    // A tap on another product closes it and adds that product.
    d->pasarToqueFuera();
    d->setAttribute(Qt::WA_DeleteOnClose);
    // Shared by pointer, as the lambdas below each hold their own copy of what they capture. A
    // std::set keeps the indexes sorted and unique: choosing 2 and then 0 yields 0, 2.
    auto *elegidas = new std::set<std::size_t>();
    // Frees the set with the dialog, whether it was accepted or dismissed. The lambdas that read
    // it are connected with d as their context, so they don't run once it is gone.
    QObject::connect(d, &QObject::destroyed, [elegidas] { delete elegidas; });
    const QXTheme &t = QXTheme::de(contexto);

    d->contenido()->addWidget(
        crearEtiqueta(QString::fromStdString(producto.nombre), 16, true, d, "tituloOpciones"));
    const QString sub = producto.descripcion && !producto.descripcion->empty()
                            ? QString::fromStdString(*producto.descripcion)
                            : QStringLiteral("Selecciona las modificaciones");
    auto *subt = crearEtiqueta(sub, 12, false, d);
    subt->setStyleSheet(QStringLiteral("color:%1").arg(css(t.colores().onSurfaceVariant)));
    d->contenido()->addWidget(subt);

    auto *area = crearDesplazamiento(nullptr, d, Desplazamiento::libre);
    area->setFixedWidth(340 + 4);
    auto *chips = new Envoltura(340, nullptr);
    std::vector<QPushButton *> botones;
    for (std::size_t i = 0; i < producto.opciones.size(); ++i) {
        auto *c = new QPushButton(etiquetaOpcion(producto.opciones[i]), chips);
        c->setObjectName(QStringLiteral("opcion_%1").arg(i));
        c->setCheckable(true);
        c->setCursor(Qt::PointingHandCursor);
        c->setMinimumHeight(34);
        botones.push_back(c);
    }
    area->setWidget(chips);
    area->setMaximumHeight(360);
    area->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget turns the widget's autoFillBackground on, so switching it off has to
    // come after that call for the dialog's background to show through.
    chips->setAutoFillBackground(false);
    d->contenido()->addWidget(area);

    auto *filaTotal = new QWidget(d);
    filaTotal->setObjectName(QStringLiteral("filaTotalOpciones"));
    auto *ft = new QHBoxLayout(filaTotal);
    ft->setContentsMargins(0, 6, 0, 0);
    ft->addWidget(crearEtiqueta(QStringLiteral("Precio total:"), 14, false, filaTotal));
    ft->addStretch(1);
    auto *total = crearEtiqueta({}, 16, true, filaTotal, QStringLiteral("precioTotalOpciones"));
    total->setStyleSheet(
        QStringLiteral("color:%1").arg(css(textoSobreSuperficie(QColor(colores::acento)))));
    ft->addWidget(total);
    d->contenido()->addWidget(filaTotal);

    // Redraws the chips and the total from the set; it runs after each toggle and when the dialog
    // opens. Capturing by value copies producto, so the dialog doesn't depend on the caller's
    // object once this function returns.
    auto pintar = [=] {
        std::vector<std::size_t> v(elegidas->begin(), elegidas->end());
        for (std::size_t i = 0; i < botones.size(); ++i) {
            const bool on = elegidas->count(i) > 0;
            const QString nombre = etiquetaOpcion(producto.opciones[i]);
            botones[i]->setText(on ? QStringLiteral("✓ ") + nombre : nombre);
            botones[i]->setStyleSheet(
                on ? QStringLiteral("QPushButton{background:%1;color:white;font-weight:600;"
                                    "border:1px solid %1;border-radius:8px;padding:0 12px}")
                         .arg(css(rellenoBajoBlanco(kNaranjaChip)))
                   : QStringLiteral("QPushButton{background:transparent;border:1px solid %1;"
                                    "border-radius:8px;padding:0 12px;color:%2}")
                         .arg(css(t.colores().outline), css(t.colores().onSurface)));
        }
        const double extra = extrasPositivos(producto, v);
        // The total matters only when something is added: extras of 0.50 on a price of 2.50 show
        // the row with 3.00, an extra of 0 hides it.
        filaTotal->setVisible(extra > 0);
        total->setText(formatearEuros(producto.precio + extra));
        // The tick and the bolder weight change a chip's width, so the rows are worked out again
        // before the area's minimum height is taken from them: 76 pixels of chips give 80, and 400
        // would stop at 320.
        chips->recolocar();
        area->setMinimumHeight(std::min(320, chips->minimumHeight() + 4));
    };
    for (std::size_t i = 0; i < botones.size(); ++i)
        QObject::connect(botones[i], &QPushButton::toggled, d, [=](bool on) {
            if (on)
                elegidas->insert(i);
            else
                elegidas->erase(i);
            pintar();
        });
    // Gives the chips their width before the first pintar, because recolocar wraps at the current
    // width and nothing has set it yet.
    chips->resize(340, 10);
    pintar();

    auto *cancelar = plano(QStringLiteral("botonCancelar"), QStringLiteral("Cancelar"), d);
    auto *anadir = lleno(QStringLiteral("botonAnadir"), QStringLiteral("🛒  Añadir al ticket"),
                         QColor(colores::acento), d);
    QObject::connect(anadir, &QPushButton::clicked, d, [d, elegidas, alAnadir] {
        // The choice is copied out before closing, since the set goes away with the dialog;
        // alAnadir then runs with the dialog already accepted.
        std::vector<std::size_t> v(elegidas->begin(), elegidas->end());
        d->accept();
        alAnadir(std::move(v));
    });
    filaPie(d->contenido(), d, cancelar, anadir);
    d->abrir();
    // Once the chips have their final look, they are placed again.
    QTimer::singleShot(0, d, [d, pintar] {
        pintar();
        d->adjustSize();
    });
    return d;
}

// ---------------------------------------------------------------- line editor

namespace {

// Child of its dialog, so it goes away together with the fields it points to. precio_ and obs_ are
// null when the line doesn't allow editing that value, so the flags in linea_ have to be checked
// before using them.
class EditorLinea : public QObject {
public:
    EditorLinea(QDialog *d, LineaTPV linea, QLineEdit *precio, QPlainTextEdit *obs,
                std::function<void(double, std::optional<std::string>)> alGuardar)
        : QObject(d), d_(d), linea_(std::move(linea)), precio_(precio), obs_(obs),
          alGuardar_(std::move(alGuardar)) {}

    void guardar() {
        double precio = linea_.precio;
        if (linea_.precioEditable) {
            const auto leido = leerPrecioLinea(precio_->text());
            if (!leido) return;  // the dialog stays open, as typed
            precio = *leido;
        }
        // A fixed description is answered from the line's own note, so saving a new price doesn't
        // lose it.
        QString texto = linea_.descripcionEditable
                            ? obs_->toPlainText()
                            : QString::fromStdString(linea_.observacion.value_or(""));
        texto = texto.trimmed();
        std::optional<std::string> desc;
        // Blank text becomes no description at all: three spaces trim to an empty string and desc
        // stays nullopt, while " sin gluten " is answered as "sin gluten".
        if (!texto.isEmpty()) desc = texto.toStdString();
        // accept() closes a dialog that deletes itself and this object with it, so the callback is
        // taken to a local first.
        auto cb = alGuardar_;
        d_->accept();
        cb(precio, std::move(desc));
    }

    // Enter in the price moves on to the description if that can be edited, otherwise it saves.
    // Returning true swallows the key, which could otherwise reach the dialog and press its
    // default button.
    bool eventFilter(QObject *o, QEvent *e) override {
        if (o == precio_ && e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent *>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                if (linea_.descripcionEditable && obs_)
                    obs_->setFocus();
                else
                    guardar();
                return true;
            }
        }
        return false;
    }

private:
    QDialog *d_;
    LineaTPV linea_;
    QLineEdit *precio_;
    QPlainTextEdit *obs_;
    std::function<void(double, std::optional<std::string>)> alGuardar_;
};

}  // namespace

QDialog *
mostrarDialogoEditarLinea(QWidget *contexto, const LineaTPV &linea,
                          std::function<void(double, std::optional<std::string>)> alGuardar) {
    auto *d = new DialogRedondeado(contexto->window(), 18, true);
    d->setObjectName(QStringLiteral("dialogoEditarLinea"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->contenido()->addWidget(
        crearEtiqueta(QString::fromStdString(linea.nombre), 15, true, d, "tituloEditarLinea"));
    auto *cuerpo = new QWidget(d);
    cuerpo->setFixedWidth(340);
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 6, 0, 6);
    // A pointer left null marks a field that isn't shown; EditorLinea and the focus step at the
    // end rely on it.
    QLineEdit *precio = nullptr;
    QPlainTextEdit *obs = nullptr;
    if (linea.precioEditable) {
        col->addWidget(crearEtiqueta(QStringLiteral("Precio unitario"), 12, false, cuerpo));
        auto *fila = new QHBoxLayout;
        precio = new QLineEdit(textoPrecioEditable(linea.precio), cuerpo);
        precio->setObjectName(QStringLiteral("campoPrecio"));
        precio->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        precio->setMinimumHeight(38);
        fila->addWidget(precio, 1);
        fila->addWidget(crearEtiqueta(QStringLiteral("€"), 15, true, cuerpo));
        col->addLayout(fila);
    }
    if (linea.descripcionEditable) {
        col->addWidget(
            crearEtiqueta(QStringLiteral("Descripción en el ticket"), 12, false, cuerpo));
        obs = new QPlainTextEdit(cuerpo);
        obs->setObjectName(QStringLiteral("campoDescripcion"));
        obs->setPlaceholderText(QStringLiteral("Ej.: pantalla de recambio, sin gluten..."));
        obs->setPlainText(QString::fromStdString(linea.observacion.value_or("")));
        obs->setFixedHeight(obs->fontMetrics().lineSpacing() * 2 + 32);
        col->addWidget(obs);
    }
    d->contenido()->addWidget(cuerpo);
    auto *editor = new EditorLinea(d, linea, precio, obs, std::move(alGuardar));
    if (precio) precio->installEventFilter(editor);

    auto *cancelar = plano(QStringLiteral("botonCancelar"), QStringLiteral("Cancelar"), d);
    auto *guardar = lleno(QStringLiteral("botonGuardar"), QStringLiteral("Guardar"),
                          QColor(colores::acento), d);
    QObject::connect(guardar, &QPushButton::clicked, editor, [editor] { editor->guardar(); });
    filaPie(d->contenido(), d, cancelar, guardar);
    GuardaCambios::deFormulario(d, guardar, QStringLiteral("la línea"));
    d->abrir();
    if (precio) {
        precio->setFocus();
        precio->selectAll();
    } else if (obs) {
        obs->setFocus();
    }
    return d;
}

// ---------------------------------------------------------------- gift ticket

namespace {

QCoro::Task<void> cargarRegalo(QPointer<QDialog> d, QPointer<QWidget> vista,
                               std::vector<LineaTicket> lineas, TenantConfig config,
                               GanchosTpv ganchos) {
    QString error;
    QByteArray pdf;
    try {
        // Thrown inside the try, so a hook that isn't set ends up in the preview as an error, just
        // like a failure of the hook itself.
        if (!ganchos.pdfRegalo) throw std::runtime_error("el ticket regalo no está disponible");
        pdf = co_await ganchos.pdfRegalo(std::move(lineas), std::move(config));
        if (pdf.isEmpty()) error = QStringLiteral("no se pudo generar el ticket regalo");
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // The wait may have outlasted the dialog; nothing below may touch its widgets unless both
    // still exist.
    if (!d || !vista) co_return;
    auto *col = static_cast<QVBoxLayout *>(vista->layout());
    // Empties the layout, which at this point holds the waiting indicator. takeAt hands over the
    // item, and deleting an item doesn't delete the widget in it, so both are deleted.
    while (QLayoutItem *it = col->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    if (error.isEmpty()) {
        const auto paginas = paginasPdfComoImagenes(pdf, 360);
        // An error set here still reaches the label below, because that test comes after the pages
        // are handled.
        if (!paginas)
            error = QStringLiteral("el PDF del ticket regalo no se puede mostrar");
        else
            for (const QImage &img : *paginas) {
                QImage blanco(img.size(), QImage::Format_RGB32);
                blanco.fill(Qt::white);
                {
                    // The inner scope ends the painter before blanco is turned into a pixmap.
                    QPainter p(&blanco);
                    p.drawImage(0, 0, img);
                }
                auto *l = new QLabel(vista);
                l->setObjectName(QStringLiteral("paginaRegalo"));
                l->setPixmap(QPixmap::fromImage(blanco));
                l->setAlignment(Qt::AlignHCenter);
                col->addWidget(l);
            }
    }
    if (!error.isEmpty()) {
        auto *l = crearEtiqueta(QStringLiteral("Error: ") + error, 14, false, vista,
                                QStringLiteral("errorRegalo"));
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignCenter);
        col->addWidget(l, 1);
    }
    col->addStretch(1);
    // Set after a failure too: it means that loading has ended, not that a ticket is shown.
    d->setProperty("cargado", true);
}

QCoro::Task<void> imprimirRegalo(QPointer<QDialog> d, QPointer<QPushButton> boton,
                                 QPointer<QWidget> ocupado, std::vector<LineaTicket> lineas,
                                 TenantConfig config, GanchosTpv ganchos) {
    boton->hide();
    ocupado->show();
    d->setProperty("imprimiendo", true);
    // How it went is told over the dialog; the button comes back either way.
    try {
        if (ganchos.imprimirRegalo) {
            const ResultadoImpresion r = co_await ganchos.imprimirRegalo(lineas, config);
            AvisoImpresion::avisar(d, AvisoImpresion::Impreso::TicketRegalo, r);
        }
    } catch (const std::exception &e) {
        AvisoImpresion::avisarFallo(d, e);
    }
    if (!d) co_return;
    d->setProperty("imprimiendo", false);
    if (boton) boton->show();
    if (ocupado) ocupado->hide();
}

}  // namespace

QDialog *mostrarDialogoTicketRegalo(QWidget *contexto, std::vector<LineaTicket> lineas,
                                    TenantConfig config, GanchosTpv ganchos) {
    auto *d = new DialogRedondeado(contexto->window(), 16, true);
    d->setObjectName(QStringLiteral("dialogoTicketRegalo"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setFixedSize(420, 640);
    auto *cab = new QHBoxLayout;
    cab->addWidget(crearEtiqueta(QStringLiteral("🎁"), 20, false, d));
    cab->addWidget(crearEtiqueta(QStringLiteral("Ticket regalo"), 17, true, d), 1);
    auto *imprimir = new QPushButton(QStringLiteral("🖨"), d);
    imprimir->setObjectName(QStringLiteral("botonImprimirRegalo"));
    imprimir->setToolTip(QStringLiteral("Imprimir ticket regalo"));
    imprimir->setFlat(true);
    imprimir->setFixedSize(36, 36);
    auto *ocupado = new IndicadorCircular(18, d);
    ocupado->setObjectName(QStringLiteral("imprimiendoRegalo"));
    ocupado->hide();
    auto *cerrar = new QPushButton(QStringLiteral("✕"), d);
    cerrar->setObjectName(QStringLiteral("botonCerrarRegalo"));
    cerrar->setFlat(true);
    cerrar->setFixedSize(36, 36);
    for (QPushButton *b : {imprimir, cerrar})
        b->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;padding:0;"
                                        "color:%1;font-size:18px}")
                             .arg(css(QXTheme::de(contexto).colores().onSurface)));
    QObject::connect(cerrar, &QPushButton::clicked, d, &QDialog::reject);
    cab->addWidget(imprimir);
    cab->addWidget(ocupado);
    cab->addWidget(cerrar);
    d->contenido()->addLayout(cab);
    auto *linea = new QFrame(d);
    linea->setFrameShape(QFrame::HLine);
    d->contenido()->addWidget(linea);
    auto *area = crearDesplazamiento(nullptr, d, Desplazamiento::libre);
    auto *vista = new QWidget;
    vista->setObjectName(QStringLiteral("vistaRegalo"));
    auto *col = new QVBoxLayout(vista);
    auto *espera = new IndicadorCircular(28, vista);
    col->addWidget(espera, 1, Qt::AlignCenter);
    area->setWidget(vista);
    d->contenido()->addWidget(area, 1);
    QPointer<QDialog> yo(d);
    // Captures copies of lineas, config and ganchos, so it must be connected before cargarRegalo
    // is given the originals by move; the copies also let the button print more than once.
    QObject::connect(imprimir, &QPushButton::clicked, d, [=] {
        imprimirRegalo(yo, QPointer<QPushButton>(imprimir), QPointer<QWidget>(ocupado), lineas,
                       config, ganchos);
    });
    d->abrir();
    // Nobody awaits this task: the coroutine runs to its first wait, and the dialog is returned
    // while the PDF is still being made.
    cargarRegalo(yo, QPointer<QWidget>(vista), std::move(lineas), std::move(config),
                 std::move(ganchos));
    return d;
}

}  // namespace qx

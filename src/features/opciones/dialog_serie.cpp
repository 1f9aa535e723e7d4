/*
 * Creates or edits a numbering series. The constructor builds fields, notices and buttons, fills
 * in the starting values and only then connects the fields to refrescar(), which works out the
 * collision notice, the preview of the first number and the state of the main button from what is
 * typed. guardar() gathers the same fields into a SerieFact, writes it through the repository of
 * the active company, and closes the dialog or shows an error for a few seconds. valido() is the
 * common gate: it drives the button and is asked again before saving.
 */
#include "features/opciones/dialog_serie.h"

#include "core/platform/fuentes.h"
#include "core/util/tareas.h"
#include "features/comun/texto_legible.h"
#include "shared/models/numeracion.h"
#include "shared/repositories/series_repository.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace qx {

namespace {

// arg() replaces every occurrence of a placeholder, so %1 to %3 give background and border the
// same red, green and blue; the background takes its alpha from fondo while the border stays at
// 0.45.
QString estiloCaja(const QColor &color, qreal fondo) {
    const QColor f = conOpacidad(color, fondo);
    return QStringLiteral("QFrame { background: rgba(%1,%2,%3,%4); border: 1px solid rgba(%1,%2,%3,"
                          "0.45); border-radius: 10px; }")
        .arg(f.red())
        .arg(f.green())
        .arg(f.blue())
        .arg(f.alphaF())
        .arg(color.name());
}

// A small label over a text field.
QLineEdit *campoDialogo(QVBoxLayout *caja, const QString &etiqueta, const QString &pista,
                        QWidget *padre) {
    auto *l = new EtiquetaTema(etiqueta, EtiquetaTema::texto(0.7), padre);
    l->setFont(fuenteTexto(12, 600));
    caja->addWidget(l);
    auto *c = new QLineEdit(padre);
    c->setPlaceholderText(pista);
    caja->addWidget(c);
    return c;
}

// The start number typed, when it is a whole number.
std::optional<std::int64_t> numeroInicio(const QString &texto) {
    // Empty text fails the conversion too and gives nullopt, while " 12 " gives 12. The range is
    // not checked here: "0" comes back as 0, and the callers decide whether that will do.
    bool ok = false;
    const qlonglong n = texto.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return std::int64_t(n);
}

}  // namespace

// A type without a label of its own is shown by its code, so an unknown one is still visible
// instead of blank.
QString etiquetaTipoSerie(const std::string &tipo) {
    if (tipo == "factura") return QStringLiteral("Factura");
    if (tipo == "ticket") return QStringLiteral("Ticket TPV");
    if (tipo == "albaran") return QStringLiteral("Albarán");
    if (tipo == "presupuesto") return QStringLiteral("Presupuesto");
    if (tipo == "proforma") return QStringLiteral("Proforma");
    return QString::fromStdString(tipo);
}

// serie is the one being edited; prerellenar only offers starting values. The parameter serie is
// moved from in the initialiser list, so the body must use serie_.
DialogSerie::DialogSerie(ContextoApp &app, std::optional<SerieFact> serie,
                         std::optional<SerieFact> prerellenar, PrefijosDetectados detectados,
                         QWidget *padre)
    : DialogRedondeado(padre, 20, true), app_(app), serie_(std::move(serie)),
      prerellenado_(prerellenar.has_value()), detectados_(std::move(detectados)) {
    setObjectName(QStringLiteral("dialogoSerie"));
    setFixedWidth(460);
    auto *titulo =
        new EtiquetaTema(esNuevo() ? QStringLiteral("Nueva serie") : QStringLiteral("Editar serie"),
                         EtiquetaTema::texto(), this);
    titulo->setObjectName(QStringLiteral("tituloDialogo"));
    titulo->setFont(fuenteTitulo(19, 700));
    contenido()->addWidget(titulo);
    contenido()->setSpacing(10);
    // These three create the widgets that the code below fills and refrescar() updates, so they
    // must run first; their order is also the order from top to bottom in the dialog.
    construirCampos();
    construirAvisos();
    construirBotones();

    // The series being edited wins over the prefill. Both are lvalues of the same type, so the
    // reference binds to one of them without a copy.
    const std::optional<SerieFact> &inicial = serie_ ? serie_ : prerellenar;
    if (inicial) {
        nombre_->setText(QString::fromStdString(inicial->nombre));
        prefijo_->setText(QString::fromStdString(inicial->prefijo));
        inicio_->setText(QString::number(inicial->siguienteNumero));
        // The search goes by the stored code, not the visible label. It gives -1 for a type that
        // the list does not offer, and the combo then keeps its current entry.
        const int i = tipo_->findData(QString::fromStdString(inicial->tipoDoc));
        if (i >= 0) tipo_->setCurrentIndex(i);
    } else {
        inicio_->setText(QStringLiteral("1"));
    }
    // Connected after the starting values are in, so filling the fields does not run refrescar()
    // once per field; the single call below brings everything up to date.
    for (QLineEdit *c : {nombre_, prefijo_, inicio_})
        connect(c, &QLineEdit::textChanged, this, &DialogSerie::refrescar);
    connect(tipo_, &QComboBox::currentIndexChanged, this, &DialogSerie::refrescar);
    refrescar();
    GuardaCambios::deFormulario(this, principal_, QStringLiteral("la serie"));
}

void DialogSerie::construirCampos() {
    auto *etiquetaTipo =
        new EtiquetaTema(QStringLiteral("Tipo de documento"), EtiquetaTema::texto(0.7), this);
    etiquetaTipo->setFont(fuenteTexto(12, 600));
    contenido()->addWidget(etiquetaTipo);
    tipo_ = new QComboBox(this);
    tipo_->setObjectName(QStringLiteral("comboTipo"));
    // Each entry shows the label and carries the code as its data. tipo() reads the data, so a
    // label can be reworded without changing what is saved.
    for (const std::string &t : SeriesRepository::tiposDoc())
        tipo_->addItem(etiquetaTipoSerie(t), QString::fromStdString(t));
    contenido()->addWidget(tipo_);

    auto *fila = new QHBoxLayout;
    fila->setSpacing(12);
    auto *izq = new QVBoxLayout;
    auto *der = new QVBoxLayout;
    nombre_ = campoDialogo(izq, QStringLiteral("Nombre"), QStringLiteral("Reparaciones"), this);
    nombre_->setObjectName(QStringLiteral("campoNombre"));
    prefijo_ = campoDialogo(der, QStringLiteral("Prefijo"), QStringLiteral("A"), this);
    prefijo_->setObjectName(QStringLiteral("campoPrefijo"));
    prefijo_->setMaxLength(SeriesRepository::kMaxPrefijo);
    // Letters, digits and "-" only: the prefix reaches numbers, records and file names.
    prefijo_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z0-9-]{0,6}")), prefijo_));
    fila->addLayout(izq, 3);
    fila->addLayout(der, 2);
    contenido()->addLayout(fila);

    auto *caja = new QVBoxLayout;
    inicio_ = campoDialogo(caja, QStringLiteral("Número de inicio"), QStringLiteral("1"), this);
    inicio_->setObjectName(QStringLiteral("campoInicio"));
    // Nine digits at most, so the largest start is 999999999, far inside 64 bits. The pattern also
    // accepts empty text, which lets the user clear the field; valido() is what refuses it.
    inicio_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), inicio_));
    inicio_->setInputMethodHints(Qt::ImhDigitsOnly);
    contenido()->addLayout(caja);
}

void DialogSerie::construirAvisos() {
    auto *colision = new QFrame(this);
    colision->setObjectName(QStringLiteral("avisoColision"));
    colision->setStyleSheet(estiloCaja(QColor(colores::ambar), 0.12));
    auto *h = new QHBoxLayout(colision);
    h->setContentsMargins(12, 10, 12, 10);
    auto *signo = new QLabel(QStringLiteral("⚠"), colision);
    // The box keeps the amber; its words take the shade of it that reads there, and its
    // sign, thin strokes that read fainter than their colour, a deeper one.
    const QString tinta = textoSobreTinte(QColor(colores::ambar), 0.12).name();
    const QString tintaSigno =
        legibleSobre(QColor(colores::ambar), tinteSobre(QColor(colores::ambar), 0.12), 6.5).name();
    // The box's rule for QFrame also matches QLabel, which derives from it, so each label inside a
    // box has to drop the border and background or it would draw a box of its own.
    signo->setStyleSheet(
        QStringLiteral("color: %1; font-size: 18px; font-weight: 700; border: none;"
                       " background: transparent;")
            .arg(tintaSigno));
    h->addWidget(signo, 0, Qt::AlignTop);
    auto *texto = new QLabel(QStringLiteral("Este prefijo ya tiene documentos emitidos. Ajusta el "
                                            "número de inicio para continuar desde donde lo "
                                            "dejaste."),
                             colision);
    texto->setWordWrap(true);
    texto->setStyleSheet(
        QStringLiteral("color: %1; border: none; background: transparent;").arg(tinta));
    h->addWidget(texto, 1);
    colision_ = colision;
    // Its room is kept while hidden: typing a prefix never moves the buttons below.
    QSizePolicy sp = colision->sizePolicy();
    sp.setRetainSizeWhenHidden(true);
    colision->setSizePolicy(sp);
    contenido()->addWidget(colision);

    const QColor acento = QXTheme::actual().colores().primary;
    auto *previo = new QFrame(this);
    previo->setStyleSheet(estiloCaja(acento, 0.08));
    auto *hp = new QHBoxLayout(previo);
    hp->setContentsMargins(12, 10, 12, 10);
    auto *icono = new QLabel(QStringLiteral("#"), previo);
    icono->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 700; border: none; background: transparent;")
            .arg(acento.name()));
    hp->addWidget(icono);
    previo_ = new QLabel(previo);
    previo_->setObjectName(QStringLiteral("vistaPrimerDocumento"));
    // Set explicitly because refrescar() puts the number between <b> tags.
    previo_->setTextFormat(Qt::RichText);
    previo_->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    hp->addWidget(previo_, 1);
    contenido()->addWidget(previo);

    fallo_ = new QLabel(this);
    fallo_->setObjectName(QStringLiteral("avisoError"));
    fallo_->setWordWrap(true);
    const QColor rojo = QXTheme::actual().colores().error;
    fallo_->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: "
                                         "8px; padding: 8px 12px; }")
                              .arg(rojo.name()));
    // The height is one line of text plus 16, the 8 px of padding above and below: a line spacing
    // of 17 gives 33.
    conservarSitio(fallo_, fallo_->fontMetrics().lineSpacing() + 16);
    fallo_->hide();
    contenido()->addWidget(fallo_);
    temporizadorFallo_ = new QTimer(this);
    // Starting a running timer begins its 6 seconds again, so a second failure is shown for its
    // full time and is not hidden by the timer of the first.
    temporizadorFallo_->setSingleShot(true);
    temporizadorFallo_->setInterval(6000);
    connect(temporizadorFallo_, &QTimer::timeout, fallo_, &QWidget::hide);
}

void DialogSerie::construirBotones() {
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("botonCancelar"));
    cancelar->setProperty("qxVariante", QStringLiteral("tenue"));
    principal_ =
        new QPushButton(esNuevo() ? QStringLiteral("Crear") : QStringLiteral("Guardar"), this);
    principal_->setObjectName(QStringLiteral("botonPrincipal"));
    principal_->setMinimumWidth(110);
    // This layout centres the ring inside the button; marcarGuardando() clears the button's text
    // while the ring is visible.
    auto *dentro = new QHBoxLayout(principal_);
    dentro->setContentsMargins(0, 0, 0, 0);
    anillo_ = new IndicadorCircular(16, principal_);
    anillo_->setColor(Qt::white);
    anillo_->hide();
    dentro->addWidget(anillo_, 0, Qt::AlignCenter);
    connect(principal_, &QPushButton::clicked, this, [this] { sinEsperar(guardar()); });
    filaPie(contenido(), this, cancelar, principal_);
}

std::string DialogSerie::tipo() const { return tipo_->currentData().toString().toStdString(); }

// Needs a name that is not blank, a prefix that passes in its normalised form, the one that is
// saved, and a start of at least 1. "0" is a number but fails the last test; an empty start stops
// at n, before it is dereferenced.
bool DialogSerie::valido() const {
    const std::optional<std::int64_t> n = numeroInicio(inicio_->text());
    return !nombre_->text().trimmed().isEmpty() &&
           SeriesRepository::prefijoValido(
               SeriesRepository::normalizarPrefijo(prefijo_->text().toStdString())) &&
           n && *n >= 1;
}

// Applies only to a new series begun from blank, and only when a lookup was supplied. The lookup
// is called again on each refresh, so it should be quick, and prefixes it learns of later show up
// at the next edit. The result is a warning: valido() does not use it, so the series can still be
// saved.
bool DialogSerie::colisionDetectada() const {
    if (serie_ || prerellenado_ || !detectados_) return false;
    const std::string p = SeriesRepository::normalizarPrefijo(prefijo_->text().toStdString());
    return !p.empty() && detectados_().count(p) > 0;
}

// The preview works on incomplete input: no prefix gives a dash, and a start that is not a number
// counts as 1, so prefix "A" with an empty start previews number 1. The number is formed with the
// current moment, so the preview can depend on the date.
QString DialogSerie::primerDocumento() const {
    const std::string p = SeriesRepository::normalizarPrefijo(prefijo_->text().toStdString());
    if (p.empty()) return QStringLiteral("—");
    const std::optional<std::int64_t> n = numeroInicio(inicio_->text());
    const std::int64_t inicio = n && *n >= 0 ? *n : 1;
    return QString::fromStdString(formarNumero(p, inicio, momentoActual()));
}

void DialogSerie::refrescar() {
    colision_->setVisible(colisionDetectada());
    previo_->setText(QStringLiteral("Primer documento: <b>%1</b>").arg(primerDocumento()));
    // The test on guardando_ matters because the fields stay editable during a save: without it,
    // typing would enable the button again and take away the sign that a save is running.
    principal_->setEnabled(valido() && !guardando_);
    adjustSize();
}

// Switches the flag and the button's look together, so it is called with true before the await and
// with false on each way out where the dialog still exists.
void DialogSerie::marcarGuardando(bool si) {
    guardando_ = si;
    principal_->setText(si ? QString()
                           : (esNuevo() ? QStringLiteral("Crear") : QStringLiteral("Guardar")));
    anillo_->setVisible(si);
    principal_->setEnabled(valido() && !si);
}

void DialogSerie::mostrarFallo(const QString &texto) {
    fallo_->setText(texto);
    fallo_->show();
    temporizadorFallo_->start();
    adjustSize();
}

QCoro::Task<void> DialogSerie::guardar() {
    // Leaves before anything is changed. Having passed valido() is also what allows numeroInicio()
    // to be dereferenced below without a test.
    if (!valido() || guardando_) co_return;
    QPointer<DialogSerie> yo(this);
    marcarGuardando(true);
    SerieFact s;
    // An empty id marks a series not stored yet; an edited one keeps its id so that the update
    // finds it.
    s.id = serie_ ? serie_->id : std::string();
    s.nombre = nombre_->text().trimmed().toStdString();
    s.prefijo = SeriesRepository::normalizarPrefijo(prefijo_->text().toStdString());
    s.tipoDoc = tipo();
    // The start field is loaded from siguienteNumero and written back to it, so for an existing
    // series it holds the next number to be given out.
    s.siguienteNumero = *numeroInicio(inicio_->text());
    s.activa = true;
    const bool nuevo = esNuevo();
    try {
        const std::string empresa = app_.sesion.empresaId.value();
        // Thrown so that it takes the same way out as a failed write: the button comes back and
        // the notice reads "Error al guardar: Sin empresa activa".
        if (empresa.empty()) throw std::runtime_error("Sin empresa activa");
        // Kept as a local of the coroutine, so it lives until the awaited write has finished.
        SeriesRepository repo = app_.repositorios.series(empresa);
        if (nuevo)
            co_await repo.crear(s);
        else
            co_await repo.actualizar(s);
    } catch (const std::exception &e) {
        // The dialog can be gone when the write fails, and the next lines use its widgets; the
        // success path makes the same check.
        if (!yo) co_return;
        marcarGuardando(false);
        mostrarFallo(QStringLiteral("Error al guardar: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!yo) co_return;
    marcarGuardando(false);
    accept();
}

DialogSerie *mostrarDialogoSerie(QWidget *contexto, ContextoApp &app,
                                 DialogSerie::PrefijosDetectados detectados,
                                 std::optional<SerieFact> serie,
                                 std::optional<SerieFact> prerellenar) {
    // The dialog is parented to the top-level window and not to contexto itself, so it does not go
    // away with a smaller widget inside that window. A null contexto gives a dialog without a
    // parent.
    auto *d = new DialogSerie(app, std::move(serie), std::move(prerellenar), std::move(detectados),
                              contexto ? contexto->window() : nullptr);
    // Qt deletes the dialog once it closes, so a caller that keeps the returned pointer beyond
    // that needs a QPointer. The attribute is set before the dialog opens so that it holds for any
    // way of closing.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->abrir();
    return d;
}

}  // namespace qx

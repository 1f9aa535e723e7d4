/*
 * Reads BC3 text into a chaptered budget in two stages. First the lines are joined into records,
 * and the ~C, ~D and ~T ones fill tables of concepts, child lists and texts, keyed by code. Only
 * when the whole text is read is the root looked for, its children built as chapters and theirs as
 * items, so the records may come in any order. Limits are checked ahead of the work they bound,
 * and a breach or a damaged record throws rather than giving part of a budget, while a chapter
 * price that does not match its items only leaves a warning.
 */
#include "shared/bc3/bc3_parser.h"

#include "core/util/dinero.h"
#include "core/util/uuid.h"
#include "shared/models/numeracion.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace qx {

namespace {

// Trimmed: names and titles keep the characters the file gives them.
std::string limpiar(const QString &texto) { return texto.trimmed().toStdString(); }

// A field of a ~D entry: empty is the default, 1; otherwise the number written.
double factorOUno(const QString &texto) {
    // Only an empty field counts as 1: one with text that is no number goes through parseDouble
    // and gives 0.
    return texto.trimmed().isEmpty() ? 1.0 : Bc3Parser::parseDouble(texto);
}

// How a record is named in an error: its type and code ("~C|P01001"), at most 40
// characters, NUL characters left out.
QString nombre(const Bc3Parser::Registro &r) {
    // The name runs up to the second "|", or over the whole record when there is none. NULs are
    // removed because the record being named may be refused for holding one.
    const qsizetype primera = r.texto.indexOf(QLatin1Char('|'));
    const qsizetype segunda = primera < 0 ? -1 : r.texto.indexOf(QLatin1Char('|'), primera + 1);
    QString n = r.texto.left(segunda < 0 ? r.texto.size() : segunda);
    n.remove(QChar(0));
    if (n.size() > 40) n = n.left(39) + QStringLiteral("…");
    return QStringLiteral("«%1» de la línea %2").arg(n).arg(r.linea);
}

// A concept's record named as nombre() names a record: "«~C|P01001» de la línea 7".
QString nombreConcepto(const QString &codigo, qsizetype linea) {
    // Rebuilds just the start of the record, so a long code is shortened by the same rule.
    return nombre({QStringLiteral("~C|") + codigo + u'|', linea});
}

// The refusals of this reader go through here, so they end with the same sentence. It throws, so
// the code after a check runs only when the check passed.
[[noreturn]] void rechazar(const QString &motivo) {
    throw std::runtime_error((motivo + QStringLiteral(" No se ha importado nada.")).toStdString());
}

// A whole record: it closes with "|" and holds no NUL character; `ultimo` tells a file
// cut inside its last record from a record left open.
void revisarRegistro(const Bc3Parser::Registro &r, bool ultimo) {
    // Looked at before the closing bar, so a record with both faults is reported as damaged and
    // not as cut short. Record types that leerRegistro passes over are checked too.
    if (r.texto.contains(QChar(0)))
        rechazar(QStringLiteral("El registro %1 tiene un carácter nulo, que no se puede "
                                "guardar: el archivo BC3 está dañado.")
                     .arg(nombre(r)));
    if (r.texto.endsWith(QLatin1Char('|'))) return;
    if (ultimo)
        rechazar(QStringLiteral("El archivo BC3 se corta a mitad del registro %1: está "
                                "incompleto.")
                     .arg(nombre(r)));
    rechazar(QStringLiteral("El registro %1 no se cierra con «|»: el archivo BC3 está "
                            "dañado.")
                 .arg(nombre(r)));
}

[[noreturn]] void rechazarNoFinito(const QString &que) {
    rechazar(QStringLiteral("%1 no es un número finito: el archivo BC3 está dañado.").arg(que));
}

// The ~C records of `texto`: the lines that begin, after blanks, with "~C|".
qsizetype registrosDeConcepto(const QString &texto) {
    // Scans in place without copying a line, so it costs little even on a huge text. It counts
    // records, not distinct codes: a concept written twice counts twice.
    qsizetype n = 0;
    for (qsizetype desde = 0; desde < texto.size();) {
        qsizetype fin = texto.indexOf(QLatin1Char('\n'), desde);
        if (fin < 0) fin = texto.size();
        qsizetype i = desde;
        while (i < fin && (texto.at(i).isSpace() || texto.at(i) == QChar(0x1A))) ++i;
        if (QStringView(texto).mid(i, 3) == u"~C|") ++n;
        desde = fin + 1;
    }
    return n;
}

// Lines between two reports of progress.
constexpr qsizetype kLineasPorAvance = 4096;

}  // namespace

// Accepts a decimal comma or point: "12,5" is 12.5. Grouping is not understood: "1.234,5" turns
// into "1.234.5", which is no number and gives 0. The result is finite whatever the text, which
// the later overflow checks build on.
double Bc3Parser::parseDouble(const QString &texto) {
    QString t = texto.trimmed();
    if (t.isEmpty()) return 0;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

std::string Bc3Parser::mapearUnidad(const QString &unidad) {
    // The comparison uses lower case without one final point, so "Ud." is found as "ud". A unit
    // that matches nothing is returned as written: "PA" stays "PA".
    const QString escrita = unidad.trimmed();
    QString u = escrita.toLower();
    if (u.endsWith(QLatin1Char('.'))) u.chop(1);
    static const QSet<QString> unidades{QString(),
                                        QStringLiteral("u"),
                                        QStringLiteral("ud"),
                                        QStringLiteral("uds"),
                                        QStringLiteral("un"),
                                        QStringLiteral("und"),
                                        QStringLiteral("unidad"),
                                        QStringLiteral("unidades")};
    if (unidades.contains(u)) return "unidad";
    if (u == u"m2" || u == u"m²") return "m2";
    if (u == u"m3" || u == u"m³") return "m3";
    if (u == u"m" || u == u"ml") return "m";
    if (u == u"kg") return "peso";
    if (u == u"h" || u == u"hora" || u == u"horas") return "hora";
    return escrita.toStdString();
}

// A record begins at a line whose first character after blanks is "~" and takes in the lines below
// it until the next such line. Those are joined with nothing in between: "~C|A|ud|Mu" and "ro|10|"
// give "~C|A|ud|Muro|10|", under the number of the first line. Text before the first "~" is
// dropped, and a "~" further along a line starts nothing.
void Bc3Parser::recorrerRegistros(const QString &texto,
                                  const std::function<void(Registro &&)> &visitar,
                                  const Avance &avance) {
    Registro actual;
    bool enRegistro = false;
    // Hands over the record being gathered and starts an empty one. The call at the first "~"
    // finds no text and so visits nothing.
    const auto cerrar = [&] {
        actual.texto = actual.texto.trimmed();
        if (!actual.texto.isEmpty()) visitar(std::move(actual));
        actual = {};
    };
    const auto limpia = [](QStringView linea) {
        QString l = linea.toString();
        return l.remove(QLatin1Char('\r')).remove(QChar(0x1A));
    };
    qsizetype numero = 0;
    // With "<=", an empty text or one ending in a line feed gives a last empty line, which adds
    // nothing; desde then passes the size and the loop ends.
    for (qsizetype desde = 0; desde <= texto.size();) {
        qsizetype fin = texto.indexOf(QLatin1Char('\n'), desde);
        if (fin < 0) fin = texto.size();
        QStringView linea = QStringView(texto).mid(desde, fin - desde);
        desde = fin + 1;
        // desde can reach size + 1, so dividing by that keeps the share at 1 at most and avoids
        // dividing by zero.
        if (++numero % kLineasPorAvance == 0 && avance) avance(double(desde) / (texto.size() + 1));
        qsizetype inicio = 0;
        while (inicio < linea.size() && (linea.at(inicio).isSpace() || linea.at(inicio) == u'\r' ||
                                         linea.at(inicio) == QChar(0x1A)))
            ++inicio;
        // Only a line that holds one of these characters is copied to be cleaned; the others are
        // added straight from the text.
        const bool sucia = linea.contains(u'\r') || linea.contains(QChar(0x1A));
        if (linea.mid(inicio, 1) == u"~") {
            cerrar();
            enRegistro = true;
            actual.linea = numero;
            actual.texto = sucia ? limpia(linea.mid(inicio)) : linea.mid(inicio).toString();
        } else if (enRegistro) {
            if (sucia)
                actual.texto += limpia(linea);
            else
                actual.texto += linea;
        }
    }
    // No further "~" comes to close the last record, so it is handed over here.
    cerrar();
}

// Holds all the records at once and checks none of them; leer visits them one at a time instead.
QVector<Bc3Parser::Registro> Bc3Parser::registros(const QString &texto) {
    QVector<Registro> registros;
    recorrerRegistros(texto, [&registros](Registro &&r) { registros << std::move(r); }, {});
    return registros;
}

QStringList Bc3Parser::normalizarLineas(const QString &texto) {
    QStringList textos;
    for (const Registro &r : registros(texto)) textos << r.texto;
    return textos;
}

PresupuestoCapitulado Bc3Parser::parsear(const QString &texto, const QString &nombreArchivo) {
    return leer(texto, nombreArchivo).presupuesto;
}

Bc3Parser::Lectura Bc3Parser::leer(const QString &texto, const QString &nombreArchivo,
                                   const Avance &avance) {
    return leer(texto, nombreArchivo, avance, Limites());
}

Bc3Parser::Lectura Bc3Parser::leer(const QString &texto, const QString &nombreArchivo,
                                   const Avance &avance, const Limites &limites) {
    Bc3Parser parser;
    parser.limites_ = limites;
    // Counted before any is kept: a file of millions of concepts is refused at once.
    if (registrosDeConcepto(texto) > limites.conceptos)
        rechazar(QStringLiteral("El archivo BC3 tiene más de %1 conceptos, más de los que "
                                "admite un presupuesto.")
                     .arg(formatearNumero(double(limites.conceptos), 0)));
    // Each record is checked and read once the next one begins: only the last one can be
    // a file cut short.
    std::optional<Registro> pendiente;
    const auto visitar = [&](Registro &&r) {
        if (pendiente) {
            revisarRegistro(*pendiente, false);
            parser.leerRegistro(*pendiente);
        }
        pendiente = std::move(r);
    };
    // Reading takes the first 0.9 of the progress and construir the rest. Without a callback an
    // empty one is passed on, which recorrerRegistros tests before calling.
    const Avance lectura = avance ? Avance([&avance](double p) { avance(p * 0.9); }) : Avance();
    recorrerRegistros(texto, visitar, lectura);
    if (pendiente) {
        revisarRegistro(*pendiente, true);
        parser.leerRegistro(*pendiente);
    }
    parser.avance_ = avance;
    // Must come after the last record is read, because codes are looked up in the full tables, and
    // before avisos_ is copied out, because building adds the warnings.
    PresupuestoCapitulado p = parser.construir(nombreArchivo);
    return {std::move(p), parser.precioRaiz(), parser.avisos_};
}

// Records of other types are passed over without an error.
void Bc3Parser::leerRegistro(const Registro &registro) {
    const QString &r = registro.texto;
    if (r.startsWith(u"~C|"))
        procesarC(registro);
    else if (r.startsWith(u"~D|"))
        procesarD(registro);
    else if (r.startsWith(u"~T|"))
        procesarT(r);
}

void Bc3Parser::procesarC(const Registro &registro) {
    // The first four fields, read in place: code, unit, summary, price.
    std::array<QStringView, 4> f;
    QStringView resto = QStringView(registro.texto).mid(3);
    qsizetype campos = 0;
    // campos ends as the number of fields present, so a short record leaves its later fields at
    // their defaults. "~C|A|ud|" gives "A", "ud" and the empty piece after the last bar: campos is
    // 3 and the price 0.
    for (; campos < qsizetype(f.size()); ++campos) {
        const qsizetype barra = resto.indexOf(u'|');
        f[std::size_t(campos)] = barra < 0 ? resto : resto.left(barra);
        if (barra < 0) {
            ++campos;
            break;
        }
        resto = resto.mid(barra + 1);
    }
    const QString codigo = f[0].trimmed().toString();
    if (codigo.isEmpty()) return;
    auto ya = conceptos_.find(codigo);
    // A concept written again replaces the line, unit, summary and price of the earlier one but
    // keeps its first place in ordenConceptos_, the order raiz() searches in.
    if (ya == conceptos_.end()) {
        ordenConceptos_ << codigo;
        ya = conceptos_.insert(codigo, {});
    }
    Concepto &c = *ya;
    c.linea = registro.linea;
    c.unidad = campos > 1 ? f[1].trimmed().toString() : QString();
    c.resumen = campos > 2 ? f[2].trimmed().toString() : QString();
    c.precio = campos > 3 ? parseDouble(f[3].toString()) : 0;
}

void Bc3Parser::procesarD(const Registro &registro) {
    const QString resto = registro.texto.mid(3);
    const qsizetype barra = resto.indexOf(QLatin1Char('|'));
    if (barra < 0) return;
    const QString padre = resto.left(barra).trimmed();
    // The children are the field up to the next "|"; a list without its closing "\" (or
    // without the closing "|") keeps its last yield. Each child is code \ factor \ yield,
    // both 1 when empty, and its quantity their product.
    QString hijos = resto.mid(barra + 1);
    if (const qsizetype fin = hijos.indexOf(QLatin1Char('|')); fin >= 0) hijos.truncate(fin);
    // No list may give more than a budget holds (a chapter's items, the budget's
    // chapters): a longer one is refused before its entries are read.
    const qsizetype maximo = std::max(limites_.partidas, limites_.capitulos);
    // Each child brings three "\", so the division gives the number of children without splitting
    // the text: "A\1\2\B\1\3\" has six, for two children.
    if (hijos.count(QLatin1Char('\\')) / 3 > maximo)
        rechazar(QStringLiteral("El registro %1 da más de %2 conceptos, más de los que admite "
                                "un presupuesto.")
                     .arg(nombre(registro), formatearNumero(double(maximo), 0)));
    const QStringList piezas = hijos.split(QLatin1Char('\\'));
    QVector<Componente> lista;
    // Needs three whole pieces per child. The list "A\1\2\B\1\3\" splits into seven and the loop
    // stops at the empty seventh; without the closing "\" there are six, and B is still read.
    for (qsizetype i = 0; i + 2 < piezas.size(); i += 3) {
        const QString codigo = piezas.at(i).trimmed();
        if (codigo.isEmpty()) continue;
        const double cantidad = factorOUno(piezas.at(i + 1)) * factorOUno(piezas.at(i + 2));
        // Both factors are finite, but their product may not be: 1e200 × 1e200 overflows.
        if (!std::isfinite(cantidad))
            rechazarNoFinito(QStringLiteral("En el registro %1, la cantidad de «%2» (factor × "
                                            "rendimiento)")
                                 .arg(nombre(registro), codigo));
        lista.push_back({codigo, cantidad});
    }
    // An empty list is not stored, so it does not wipe out an earlier one of the same parent. A
    // list with children replaces the earlier one whole, and the parent keeps its first place in
    // the order.
    if (lista.isEmpty()) return;
    if (!descomposiciones_.contains(padre)) ordenDescomposiciones_ << padre;
    descomposiciones_.insert(padre, lista);
}

// The text ends at its next "|", and simplified() turns each run of blanks into one. A later text
// for the same code replaces the earlier one.
void Bc3Parser::procesarT(const QString &registro) {
    const QStringList f = registro.mid(3).split(QLatin1Char('|'));
    if (f.size() < 2) return;
    const QString codigo = f.at(0).trimmed();
    if (codigo.isEmpty()) return;
    textos_.insert(codigo, f.at(1).simplified());
}

namespace {

// `codigo`, else `codigo` with "#", else with "##": the first that `tabla` holds. The
// variants are made only when needed (an item's own code is usually found as written).
template <typename Mapa>
std::optional<QString> resolverEn(const Mapa &tabla, const QString &codigo) {
    if (tabla.contains(codigo)) return codigo;
    // "C01" gives C01# when the table holds it and C01## only when it does not. A chapter's code
    // can thus land on the root, which is why the callers compare the list found with the root.
    QString c = codigo + QLatin1Char('#');
    if (tabla.contains(c)) return c;
    c += QLatin1Char('#');
    if (tabla.contains(c)) return c;
    return std::nullopt;
}

}  // namespace

std::optional<QString> Bc3Parser::resolverCodigo(const QString &codigo) const {
    return resolverEn(conceptos_, codigo);
}

// Kept apart from resolverCodigo because the two tables may write a code differently, with the
// concept under C01# and its list under C01.
std::optional<QString> Bc3Parser::resolverDescomp(const QString &codigo) const {
    return resolverEn(descomposiciones_, codigo);
}

// Tries the clearest mark first: a code ending in "##", then one ending in "#", then the first
// parent that no list names as a child. Within each step the file's order decides. There is no
// root when nothing is marked and there are no lists, or when each parent is also a child, as in a
// cycle.
std::optional<QString> Bc3Parser::raiz() const {
    for (const QString &c : ordenConceptos_)
        if (c.endsWith(u"##")) return c;
    for (const QString &c : ordenConceptos_)
        if (c.endsWith(u'#')) return c;
    QSet<QString> hijos;
    for (const auto &lista : descomposiciones_)
        for (const Componente &h : lista) hijos.insert(h.codigo);
    for (const QString &p : ordenDescomposiciones_)
        if (!hijos.contains(p)) return p;
    return std::nullopt;
}

// Works on the lists alone, before any chapter is built or space reserved. A chapter counts each
// time it is listed: 300 items listed four times make 1200. Entries without a concept count too,
// although partida later leaves them out.
void Bc3Parser::contarPartidas(const QVector<Componente> &capitulos, const QString &raiz) const {
    if (capitulos.size() > limites_.capitulos)
        rechazar(QStringLiteral("El archivo BC3 da más de %1 capítulos (o un capítulo repetido "
                                "muchas veces), más de los que admite un presupuesto.")
                     .arg(formatearNumero(double(limites_.capitulos), 0)));
    qsizetype partidas = 0;
    for (const Componente &c : capitulos)
        if (const auto d = resolverDescomp(c.codigo); d && *d != raiz)
            partidas += descomposiciones_.value(*d).size();
    if (partidas > limites_.partidas)
        rechazar(QStringLiteral("El archivo BC3 da más de %1 partidas (capítulos o partidas "
                                "repetidos muchas veces), más de las que admite un presupuesto.")
                     .arg(formatearNumero(double(limites_.partidas), 0)));
}

void Bc3Parser::contar(qsizetype caracteres) {
    // One running total for the whole reading; construir also takes its difference around a
    // chapter to learn what that chapter cost.
    caracteres_ += caracteres;
    if (caracteres_ > limites_.caracteres)
        rechazar(QStringLiteral("Las partidas del archivo BC3 llevan entre todas más de %1 "
                                "millones de caracteres de texto (un texto largo repetido en "
                                "muchas partidas), más de lo que admite un presupuesto.")
                     .arg(limites_.caracteres / (1024 * 1024)));
}

std::optional<Partida> Bc3Parser::partida(const Componente &componente) {
    // A code that resolves to no concept gives no item, and capitulo leaves that entry out without
    // a warning.
    const QString codigo = resolverCodigo(componente.codigo).value_or(componente.codigo);
    const auto concepto = conceptos_.constFind(codigo);
    if (concepto == conceptos_.cend()) return std::nullopt;
    // The text may be filed under the concept's full code or under the code as the list writes it;
    // the full one wins.
    auto texto = textos_.constFind(codigo);
    if (texto == textos_.cend()) texto = textos_.constFind(componente.codigo);
    const QString descripcion = texto != textos_.cend() ? *texto : QString();
    // Counted before anything is copied: a text shared by many items is refused before
    // its copies fill the memory.
    contar(concepto->resumen.size() + concepto->unidad.size() + descripcion.size());
    Partida p;
    p.id = nuevoUuid();
    p.nombre = limpiar(concepto->resumen);
    p.unidadMedida = mapearUnidad(concepto->unidad);
    p.precioUnitario = concepto->precio;
    const double q = componente.cantidad;
    // An item that works by measurements gets its quantity as one line: 12.5 m2 becomes 12.5 wide
    // by 1 high, with a depth of 1 added for m3. cantidad stays 1 so that the quantity is not
    // applied twice.
    if (p.usaMediciones()) {
        Medicion m;
        m.id = nuevoUuid();
        m.ancho = q;
        m.alto = 1;
        if (p.unidadMedida == "m3") m.fondo = 1;
        p.cantidad = 1;
        p.mediciones.push_back(std::move(m));
    } else {
        p.cantidad = q;
    }
    // Price and quantity are each finite by now, but their product can still overflow.
    if (!std::isfinite(p.totalSinIva()))
        rechazarNoFinito(QStringLiteral("El importe de la partida %1 (precio × cantidad)")
                             .arg(nombreConcepto(codigo, concepto->linea)));
    p.descripcion = descripcion.toStdString();
    return p;
}

Capitulo Bc3Parser::capitulo(const QString &codigo, int posicion, const QString &raiz) {
    const QString resuelto = resolverCodigo(codigo).value_or(codigo);
    const auto concepto = conceptos_.constFind(resuelto);
    const bool conConcepto = concepto != conceptos_.cend();
    // Charged before the title is converted, for the same reason as an item's text.
    contar(conConcepto ? concepto->resumen.size() : resuelto.size());
    Capitulo c;
    c.id = nuevoUuid();
    c.orden = posicion;
    // A chapter whose concept is not in the file takes its code as title, so its items are still
    // imported.
    c.titulo = conConcepto ? limpiar(concepto->resumen) : resuelto.toStdString();
    // A chapter's code that only resolves to the root's own list (a budget titled "C01"
    // has the root C01## beside the chapter C01#) is a chapter without items.
    if (const auto d = resolverDescomp(codigo); d && *d != raiz) {
        const QVector<Componente> hijos = descomposiciones_.value(*d);
        c.partidas.reserve(std::size_t(hijos.size()));
        for (const Componente &h : hijos)
            if (auto p = partida(h)) c.partidas.push_back(std::move(*p));
    }
    // Comes before the price check, so that the comparison and its message work with a finite sum.
    revisarTotal(c, resuelto);
    if (conConcepto) revisarPrecio(c, conceptos_.value(resuelto).precio);
    return c;
}

// Copies a chapter already built and gives new ids to the chapter, its items and their
// measurements, so no id appears twice in the budget. The characters are charged again because the
// copy takes its own memory, and the warning is repeated for each listing.
Capitulo Bc3Parser::repetido(const Capitulo &primero, const Hecho &hecho, int posicion) {
    contar(hecho.caracteres);
    Capitulo c = primero;
    c.id = nuevoUuid();
    c.orden = posicion;
    for (Partida &p : c.partidas) {
        p.id = nuevoUuid();
        for (Medicion &m : p.mediciones) m.id = nuevoUuid();
    }
    if (!hecho.aviso.isEmpty()) avisos_ << hecho.aviso;
    return c;
}

void Bc3Parser::revisarTotal(const Capitulo &c, const QString &codigo) const {
    // Each amount was checked alone in partida; here it is their sum that may overflow.
    if (std::isfinite(c.totalSinIva())) return;
    const auto concepto = conceptos_.constFind(codigo);
    const QString registro = concepto != conceptos_.cend() ? nombreConcepto(codigo, concepto->linea)
                                                           : QStringLiteral("«%1»").arg(codigo);
    rechazarNoFinito(QStringLiteral("La suma de las partidas del capítulo %1").arg(registro));
}

void Bc3Parser::revisarPrecio(const Capitulo &c, double precio) {
    // A price of 0 states nothing. The writing program may have rounded each item's
    // amount to cents before adding them up: either sum matches.
    if (precio == 0) return;
    // Three items of 0.333 add up to 0.999, so 1.00 in the exact sum, and to 0.99 when rounded one
    // by one: a stated price of 1.00 or 0.99 passes.
    double exacta = 0;
    double enCentimos = 0;
    for (const Partida &p : c.partidas) {
        exacta += p.totalSinIva();
        enCentimos += redondear2(p.totalSinIva());
    }
    const double dicho = redondear2(precio);
    // The sum of rounded amounts is rounded once more, because adding cents as doubles can leave a
    // tiny remainder that would spoil the comparison.
    if (redondear2(exacta) == dicho || redondear2(enCentimos) == dicho) return;
    avisos_ << QStringLiteral("El capítulo «%1» vale %2 en el archivo, pero sus partidas suman %3.")
                   .arg(QString::fromStdString(c.titulo), formatearEuros(precio),
                        formatearEuros(exacta));
}

PresupuestoCapitulado Bc3Parser::construir(const QString &nombreArchivo) {
    PresupuestoCapitulado p;
    p.id = nuevoUuid();
    p.numero = 0;
    p.fecha = momentoActual();
    p.estado = "borrador";
    const auto r = raiz();
    const auto concepto = r ? conceptos_.constFind(*r) : conceptos_.cend();
    // The title is the root concept's summary; the file name stands in only when there is no such
    // concept.
    p.titulo =
        concepto != conceptos_.cend() ? limpiar(concepto->resumen) : nombreArchivo.toStdString();
    // Without a root, or without a list under its exact code, the result is a budget with a title
    // and no chapters, not a refusal.
    if (!r || !descomposiciones_.contains(*r)) return p;
    const QVector<Componente> hijos = descomposiciones_.value(*r);
    contarPartidas(hijos, *r);
    p.capitulos.reserve(std::size_t(hijos.size()));
    // A chapter listed again is the one built the first time, with ids of its own: its
    // names and texts are not converted again for each listing.
    QHash<QString, Hecho> hechos;
    for (int i = 0; i < hijos.size(); ++i) {
        // Reports once every 64 chapters, within the last tenth: chapter 64 of 128 gives 0.95.
        if (avance_ && i % 64 == 0) avance_(0.9 + 0.1 * i / hijos.size());
        const QString &codigo = hijos.at(i).codigo;
        // The key is the code as the list writes it, so "C01" and "C01#" in one list are built
        // separately even if they resolve to the same concept.
        if (const auto ya = hechos.constFind(codigo); ya != hechos.cend()) {
            p.capitulos.push_back(repetido(p.capitulos[ya->indice], *ya, i));
            continue;
        }
        // Both marks are taken before building, so the entry can hold what this chapter added: if
        // caracteres_ goes from 1000 to 1250, each repeat is charged 250. A chapter adds at most
        // one warning, so the last one is enough.
        const qsizetype antes = caracteres_;
        const qsizetype avisos = avisos_.size();
        p.capitulos.push_back(capitulo(codigo, i, *r));
        hechos.insert(codigo, {p.capitulos.size() - 1, caracteres_ - antes,
                               avisos_.size() > avisos ? avisos_.constLast() : QString()});
    }
    // Chapters that are finite one by one can still overflow when added together.
    if (!std::isfinite(p.totalSinIva()))
        rechazarNoFinito(QStringLiteral("La suma de los capítulos del presupuesto %1")
                             .arg(concepto != conceptos_.cend()
                                      ? nombreConcepto(*r, concepto->linea)
                                      : QStringLiteral("«%1»").arg(*r)));
    return p;
}

// A root price of 0 is taken as not stated. The price is returned as the file gives it, without
// comparing it with the sum of the chapters.
std::optional<double> Bc3Parser::precioRaiz() const {
    const auto r = raiz();
    if (!r) return std::nullopt;
    const auto concepto = conceptos_.constFind(*r);
    if (concepto == conceptos_.cend() || concepto->precio == 0) return std::nullopt;
    return concepto->precio;
}

}  // namespace qx

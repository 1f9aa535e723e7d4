#!/usr/bin/env python3
"""Workbooks as other programs write them, for the importer's tests.

Written with openpyxl (the writer behind pandas and most scripts: text as inline
strings, no shared strings part, formulas without their results), and a few touched up
afterwards the way Excel writes them (shared strings with rich text runs, shared
formulas with their results). Usage: libros_openpyxl.py FOLDER
"""
import datetime
import os
import re
import sys
import zipfile

import openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904

CABECERAS = {
    "clientes": ["NOMBRE / RAZÓN SOCIAL *", "NOMBRE COMERCIAL", "NIF/CIF *", "EMAIL",
                 "TELÉFONO", "TELÉFONO 2", "DIRECCIÓN", "CÓDIGO POSTAL", "POBLACIÓN",
                 "PROVINCIA", "ES PROVEEDOR", "NOTAS"],
    "facturas": ["NÚMERO FACTURA *", "FECHA FACTURA *", "FECHA VENCIM.", "FECHA PAGO",
                 "CLIENTE *", "CIF CLIENTE *", "IMPORTE *", "TIPO DE IVA", "MÉTODO DE PAGO",
                 "CONCEPTO *", "OBSERVACIONES"],
}
EJEMPLO_CLIENTES = ["Comercial Ejemplo S.L.", "Comercial Ejemplo", "B12345674",
                    "info@comercialejemplo.es", "912345678", None, "Calle Mayor 12, 3A",
                    "28001", "Madrid", "Madrid", "no", "Cliente VIP"]


def libro(titulo, cabeceras, filas, ejemplo=None, epoch=None):
    wb = openpyxl.Workbook()
    if epoch is not None:
        wb.epoch = epoch
    ws = wb.active
    ws.title = titulo
    ws.append(cabeceras)
    ws.append([])  # the notes row, emptied
    ws.append(ejemplo or [])
    for f in filas:
        ws.append(f)
    return wb, ws


def tocar(ruta, cambios, extra=None):
    """Rewrites parts of a saved workbook: `cambios` maps a part to [(regex, text)]."""
    with zipfile.ZipFile(ruta) as z:
        partes = {n: z.read(n) for n in z.namelist()}
    for parte, sustituciones in cambios.items():
        texto = partes[parte].decode("utf-8")
        for patron, nuevo in sustituciones:
            texto, n = re.subn(patron, nuevo, texto, count=1)
            assert n == 1, (parte, patron)
        partes[parte] = texto.encode("utf-8")
    for parte, texto in (extra or {}).items():
        partes[parte] = texto.encode("utf-8")
    with zipfile.ZipFile(ruta, "w", zipfile.ZIP_DEFLATED) as z:
        for n, datos in partes.items():
            z.writestr(n, datos)


def celda(ref):
    return r'<c r="%s"[^>]*>.*?</c>' % ref


def clientes(carpeta):
    filas = [
        ["Talleres Pérez S.L.", "Talleres Pérez", "b-7654321 4", "taller@perez.es", 976123456,
         None, "Av. Madrid 3", "08001", "Barcelona", "Barcelona", "sí", "Paga a 30 días"],
        ["Ana García", None, None, None, "600111222", None, None, 8001],
        ["Ana García", None, None, None, "600333444"],
        ["Talleres Pérez S.L.", "Talleres Pérez", "b-7654321 4", "taller@perez.es", 976123456,
         None, "Av. Madrid 3", "08001", "Barcelona", "Barcelona", "sí", "Paga a 30 días"],
        ["Bar Manolo", None, "B76543214"],
        [None, None, None, "sin@nombre.es"],
    ]
    wb, ws = libro("Clientes", CABECERAS["clientes"], filas, EJEMPLO_CLIENTES)
    ws["H5"].number_format = "00000"  # 8001 shown as 08001
    ruta = os.path.join(carpeta, "clientes.xlsx")
    wb.save(ruta)
    # The first client's name as Excel keeps text: in the shared strings, in rich runs,
    # with a phonetic guide that is not part of the text.
    compartidas = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                   '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
                   'count="1" uniqueCount="1"><si><r><rPr><b/></rPr><t xml:space="preserve">'
                   'Talleres </t></r><r><t>Pérez S.L.</t></r><rPh sb="0" eb="1"><t>タ</t></rPh>'
                   '</si></sst>')
    tocar(ruta, {
        "xl/worksheets/sheet1.xml": [(celda("A4"), '<c r="A4" t="s"><v>0</v></c>')],
        "xl/_rels/workbook.xml.rels": [(r"</Relationships>", '<Relationship Id="rIdS" Type='
                                        '"http://schemas.openxmlformats.org/officeDocument/2006/'
                                        'relationships/sharedStrings" Target="sharedStrings.xml"/>'
                                        "</Relationships>")],
        "[Content_Types].xml": [(r"</Types>", '<Override PartName="/xl/sharedStrings.xml" '
                                 'ContentType="application/vnd.openxmlformats-officedocument.'
                                 'spreadsheetml.sharedStrings+xml"/></Types>')],
    }, {"xl/sharedStrings.xml": compartidas})


def articulos(carpeta):
    # PRECIO and IVA swapped, headers in small letters and without accents.
    cab = ["nombre", "descripcion", "iva", "precio", "familia", "codigo de barras",
           "precio editable", "descr. editable"]
    filas = [
        ["Caña", "Cerveza de barril", 10, 2.5, "Bebidas"],
        ["Caña", "Cerveza de barril", 10, 3, "bebidas"],
        ["Tostada", None, 15, 2, "Desayunos"],
        ["Café con leche", None, 10, None, "Cafés"],
        ["Zumo", None, 10, 0, "Bebidas"],  # formulas below
        ["Agua", None, 10, 0, "Bebidas"],
        ["Bocadillo", None, 10, "=2+3", "Comidas"],
        ["Agua Font", None, 10, "0,90", "Bebidas", "0012345", "sí"],
    ]
    wb, ws = libro("Artículos", cab, filas)
    ruta = os.path.join(carpeta, "articulos.xlsx")
    wb.save(ruta)
    # Two prices by a shared formula, with their results, as Excel stores them.
    tocar(ruta, {"xl/worksheets/sheet1.xml": [
        (celda("D8"), '<c r="D8"><f t="shared" ref="D8:D9" si="0">2.2*1</f><v>2.2</v></c>'),
        (celda("D9"), '<c r="D9"><f t="shared" si="0"/><v>1.1</v></c>'),
    ]})


def albaranes(carpeta):
    cab = ["CLIENTE *", "NÚMERO TICKET *", "FECHA TICKET *", "IMPORTE *", "BASE IMPONIBLE *",
           "DESCUENTO", "TIPO DE IVA", "MÉTODO DE PAGO", "CONCEPTO *", "OBSERVACIONES"]
    filas = [
        ["Comercial Ejemplo S.L.", "A2024/0001", datetime.date(2024, 3, 15), 121, 100, 10,
         21, "Tarjeta VISA", "Instalación eléctrica", "Portal 2"],
        ["Bar Manolo", "A2024/0002", "2024-03-16", 55, 50, None, 10, None, "Reparación"],
        ["Bar Manolo", "A2024/0003", "17/03/2024", 20, 20, None, None, None, None],
        ["Bar Manolo", "A2024/0004", "18/03/2024", None, 20, None, None, None, "Portes"],
    ]
    wb, _ = libro("Albaranes", cab, filas)
    wb.save(os.path.join(carpeta, "albaranes.xlsx"))


def presupuestos(carpeta):
    cab = ["NÚMERO PRESUPUESTO *", "FECHA PRESUPUESTO *", "FECHA VENCIM.", "IMPORTE *",
           "TIPO DE IVA", "MÉTODO DE PAGO", "CONCEPTO *", "OBSERVACIONES", "ALBARÁN",
           "PROFORMA", "FACTURA"]
    convertido = ["P2024/0007", datetime.datetime(2024, 2, 29), datetime.date(2024, 4, 30),
                  363, 21, "tarjeta", "Reforma integral baño", None, None, None, "F2024/0001"]
    filas = [convertido, ["P2024/0008", datetime.date(2024, 3, 1), None, 100, 0, None,
                          "Mantenimiento"], list(convertido)]
    wb, _ = libro("Presupuestos", cab, filas, epoch=CALENDAR_MAC_1904)
    wb.save(os.path.join(carpeta, "presupuestos.xlsx"))


def facturas(carpeta):
    filas = [
        ["F2024/0001", datetime.date(2024, 3, 15), None, datetime.date(2024, 3, 20),
         "Bar Manolo", "B76543214", 1250.5, 0.21, "transferencia", "Obra de cocina"],
        ["F2024/0002", datetime.date(2024, 3, 18), datetime.date(2024, 4, 18), None, None,
         "B76543214", 256, 0.10, None, "Revisión"],
        ["F2024/0003", datetime.date(2024, 3, 19), None, None, "Ana García", None, "=100*1.21",
         0.21, None, "Consulta"],
    ]
    wb, ws = libro("Facturas", CABECERAS["facturas"], filas)
    ws.merge_cells("E4:E5")  # one client for two invoices
    for fila in (4, 5, 6):
        ws.cell(row=fila, column=8).number_format = "0%"
    ruta = os.path.join(carpeta, "facturas.xlsx")
    wb.save(ruta)
    tocar(ruta, {"xl/worksheets/sheet1.xml": [
        (celda("E4"), '<c r="E4" t="inlineStr"><is><r><t xml:space="preserve">Bar </t></r>'
                      '<r><rPr><i/></rPr><t>Manolo</t></r></is></c>')]})


def tickets(carpeta):
    cab = ["NÚMERO TICKET *", "FECHA/HORA *", "CLIENTE", "CONCEPTO *", "IMPORTE *",
           "TIPO DE IVA", "MÉTODO DE PAGO", "OPERADOR"]
    filas = [
        ["T2024/0001", datetime.datetime(2024, 3, 31, 2, 30), None, "Copa", 8, 21, "efectivo"],
        ["T2024/0002", "31/03/2024 02:15", None, "Copa", 8, 21, "tarjeta", "Luis"],
        ["T2024/0003", datetime.datetime(2024, 10, 27, 2, 30), None, "Café", 1.5, 10, None],
        ["000123", "2024-05-07T12:11:00", None, "Tapa", "3,20", 10, "Bizum"],
    ]
    wb, _ = libro("Tickets TPV", cab, filas)
    wb.save(os.path.join(carpeta, "tickets.xlsx"))


def cierres(carpeta):
    cab = ["FECHA APERTURA", "FECHA CIERRE *", "TOTAL VENTAS *", "Nº TICKETS", "EFECTIVO",
           "TARJETA", "TRANSFERENCIA", "OPERADOR", "NOMBRE CIERRE"]
    filas = [
        [None, "07/05/2026", 1250, 23, 450, 800, 0, "Luis", "Turno mañana"],
        [None, "07/05/2026", 300.4, 9, 300.4, None, None, "Eva", "Turno tarde"],
        [None, "07/05/2026", 1250, 23, 450, 800, 0, "Luis", "Turno mañana"],
    ]
    wb, _ = libro("Cierres", cab, filas)
    wb.save(os.path.join(carpeta, "cierres.xlsx"))


def rechazados(carpeta):
    sin_importe = [c for c in CABECERAS["facturas"] if c != "IMPORTE *"]
    wb, _ = libro("Facturas", sin_importe, [["F2024/0009", "01/03/2024"]])
    wb.save(os.path.join(carpeta, "facturas_sin_importe.xlsx"))
    dos_veces = CABECERAS["facturas"] + ["Importe"]
    wb, _ = libro("Facturas", dos_veces, [])
    wb.save(os.path.join(carpeta, "facturas_importe_dos_veces.xlsx"))
    # Data typed over the example row: row 3 is no longer the example.
    encima = ["Ferretería Sanz", None, "B11111111"]
    wb, _ = libro("Clientes", CABECERAS["clientes"], [["Droguería Sanz"]], encima)
    wb.save(os.path.join(carpeta, "clientes_fila3.xlsx"))


if __name__ == "__main__":
    destino = sys.argv[1]
    for escribir in (clientes, articulos, albaranes, presupuestos, facturas, tickets, cierres,
                     rechazados):
        escribir(destino)

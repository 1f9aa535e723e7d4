-- The tickets report of a long period reads its rows a page at a time without the whole
-- rows: same contract as the embedded engine's (sqlite_rpc_historial.cpp):
--
--   renglones_tickets(p_empresa_id, p_desde, p_hasta, p_serie, p_busqueda, p_antes_fecha,
--                     p_antes_id, p_limite, p_antes_numero)
--       the same rows in the same order as pagina_tickets (0051, 0053), but only what the
--       report prints of each ticket: id, numero, fecha_hora, metodo_pago, estado, total
--       and num_lineas (how many lines it has; 0 when `lineas` is no list). Answers
--       {"filas": [...]}, never a count.
--
-- Errors as the other procedures: 23502 for a missing company or bound, 42501 for
-- another company's. Safe to run again.

CREATE OR REPLACE FUNCTION public.renglones_tickets(
  p_empresa_id uuid DEFAULT NULL, p_desde timestamptz DEFAULT NULL,
  p_hasta timestamptz DEFAULT NULL, p_serie text DEFAULT NULL, p_busqueda text DEFAULT NULL,
  p_antes_fecha timestamptz DEFAULT NULL, p_antes_id uuid DEFAULT NULL,
  p_limite integer DEFAULT 50, p_antes_numero text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql
STABLE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_patron text := public._qx_patron_contiene(p_busqueda);
  v_filas jsonb;
BEGIN
  PERFORM public._qx_empresa_permitida(p_empresa_id);
  IF p_desde IS NULL OR p_hasta IS NULL THEN
    RAISE EXCEPTION 'Falta el periodo' USING ERRCODE = '23502';
  END IF;
  SELECT coalesce(jsonb_agg(jsonb_build_object(
                              'id', t.id, 'numero', t.numero, 'fecha_hora', t.fecha_hora,
                              'metodo_pago', t.metodo_pago, 'estado', t.estado,
                              'total', t.total, 'num_lineas', t.num_lineas)
                            ORDER BY t.fecha_hora DESC,
                                     coalesce(t.numero, '') COLLATE "C" DESC, t.id DESC),
                  '[]'::jsonb)
    INTO v_filas
    FROM (SELECT x.id, x.numero, x.fecha_hora, x.metodo_pago, x.estado, x.total,
                 CASE WHEN jsonb_typeof(x.lineas) = 'array' THEN jsonb_array_length(x.lineas)
                      ELSE 0 END AS num_lineas
            FROM public.tickets x
           WHERE x.empresa_id = p_empresa_id
             AND x.fecha_hora >= p_desde AND x.fecha_hora < p_hasta
             AND x.fecha_hora <= coalesce(p_antes_fecha, p_hasta)
             AND (p_serie IS NULL OR x.serie = p_serie)
             AND (v_patron IS NULL OR x.numero ILIKE v_patron)
             AND (p_antes_fecha IS NULL
                  OR x.fecha_hora < p_antes_fecha
                  OR (x.fecha_hora = p_antes_fecha AND p_antes_id IS NOT NULL
                      AND (coalesce(x.numero, '') COLLATE "C" < coalesce(p_antes_numero, '') COLLATE "C"
                           OR (coalesce(x.numero, '') = coalesce(p_antes_numero, '')
                               AND x.id < p_antes_id))))
           ORDER BY x.fecha_hora DESC, coalesce(x.numero, '') COLLATE "C" DESC, x.id DESC
           LIMIT greatest(1, least(coalesce(p_limite, 50), 500))) t;
  RETURN jsonb_build_object('filas', v_filas);
END
$$;

REVOKE ALL ON FUNCTION public.renglones_tickets(uuid, timestamptz, timestamptz, text, text, timestamptz, uuid, integer, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.renglones_tickets(uuid, timestamptz, timestamptz, text, text, timestamptz, uuid, integer, text) TO authenticated, service_role;

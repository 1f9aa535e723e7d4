-- Lookups that read a company's whole history, made to read only what they answer:
--
-- * The recovery pass run at every sign-in looks for the tickets left "rectificado",
--   newest first; with no index on the state it walked every ticket of the company.
--   (empresa_id, estado, fecha_hora) answers it from the index.
-- * The pages after the first of pagina_tickets and pagina_documentos start where the
--   cursor is instead of at the end of the period: besides the cursor's own condition
--   (an OR the index cannot start from), the date is bounded by the cursor's date, so
--   the index range begins there and a deep page costs what the first one does, also
--   once the function runs on a cached generic plan. Same answers as before; the
--   embedded engine bounds its pages alike (sqlite_rpc_historial.cpp).
--
-- Safe to run again.

CREATE INDEX IF NOT EXISTS tickets_empresa_estado_idx ON public.tickets (empresa_id, estado, fecha_hora);

CREATE OR REPLACE FUNCTION public.pagina_tickets(
  p_empresa_id uuid DEFAULT NULL, p_desde timestamptz DEFAULT NULL,
  p_hasta timestamptz DEFAULT NULL, p_serie text DEFAULT NULL, p_busqueda text DEFAULT NULL,
  p_antes_fecha timestamptz DEFAULT NULL, p_antes_id uuid DEFAULT NULL,
  p_limite integer DEFAULT 50, p_contar boolean DEFAULT true,
  p_antes_numero text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql
STABLE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_patron text := public._qx_patron_contiene(p_busqueda);
  v_filas jsonb;
  v_cantidad bigint;
BEGIN
  PERFORM public._qx_empresa_permitida(p_empresa_id);
  IF p_desde IS NULL OR p_hasta IS NULL THEN
    RAISE EXCEPTION 'Falta el periodo' USING ERRCODE = '23502';
  END IF;
  SELECT coalesce(jsonb_agg(to_jsonb(t) ORDER BY t.fecha_hora DESC,
                                     coalesce(t.numero, '') COLLATE "C" DESC, t.id DESC), '[]'::jsonb)
    INTO v_filas
    FROM (SELECT x.* FROM public.tickets x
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
  IF p_antes_fecha IS NOT NULL OR NOT coalesce(p_contar, true) THEN
    RETURN jsonb_build_object('filas', v_filas);
  END IF;
  SELECT count(*) INTO v_cantidad FROM public.tickets x
   WHERE x.empresa_id = p_empresa_id
     AND x.fecha_hora >= p_desde AND x.fecha_hora < p_hasta
     AND (p_serie IS NULL OR x.serie = p_serie)
     AND (v_patron IS NULL OR x.numero ILIKE v_patron);
  RETURN jsonb_build_object('filas', v_filas, 'cantidad', v_cantidad);
END
$$;

CREATE OR REPLACE FUNCTION public.pagina_documentos(
  p_empresa_id uuid DEFAULT NULL, p_tipo text DEFAULT NULL, p_desde timestamptz DEFAULT NULL,
  p_hasta timestamptz DEFAULT NULL, p_serie text DEFAULT NULL,
  p_incluir_sin_serie boolean DEFAULT false, p_busqueda text DEFAULT NULL,
  p_antes_fecha timestamptz DEFAULT NULL, p_antes_id uuid DEFAULT NULL,
  p_limite integer DEFAULT 50, p_contar boolean DEFAULT true,
  p_antes_numero text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql
STABLE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_patron text := public._qx_patron_contiene(p_busqueda);
  v_filas jsonb;
  v_cantidad bigint;
BEGIN
  PERFORM public._qx_empresa_permitida(p_empresa_id);
  IF p_tipo IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_tipo' USING ERRCODE = '23502';
  END IF;
  IF p_desde IS NULL OR p_hasta IS NULL THEN
    RAISE EXCEPTION 'Falta el periodo' USING ERRCODE = '23502';
  END IF;
  SELECT coalesce(jsonb_agg(to_jsonb(t) ORDER BY t.fecha DESC,
                                     coalesce(t.numero, '') COLLATE "C" DESC, t.id DESC), '[]'::jsonb)
    INTO v_filas
    FROM (SELECT x.* FROM public.documentos x
           WHERE x.empresa_id = p_empresa_id AND x.tipo = p_tipo
             AND x.fecha >= p_desde AND x.fecha < p_hasta
             AND x.fecha <= coalesce(p_antes_fecha, p_hasta)
             AND (p_serie IS NULL OR x.serie = p_serie
                  OR (coalesce(p_incluir_sin_serie, false) AND coalesce(x.serie, '') = ''))
             AND (v_patron IS NULL OR x.numero ILIKE v_patron
                  OR x.cliente_nombre ILIKE v_patron)
             AND (p_antes_fecha IS NULL
                  OR x.fecha < p_antes_fecha
                  OR (x.fecha = p_antes_fecha AND p_antes_id IS NOT NULL
                      AND (coalesce(x.numero, '') COLLATE "C" < coalesce(p_antes_numero, '') COLLATE "C"
                           OR (coalesce(x.numero, '') = coalesce(p_antes_numero, '')
                               AND x.id < p_antes_id))))
           ORDER BY x.fecha DESC, coalesce(x.numero, '') COLLATE "C" DESC, x.id DESC
           LIMIT greatest(1, least(coalesce(p_limite, 50), 500))) t;
  IF p_antes_fecha IS NOT NULL OR NOT coalesce(p_contar, true) THEN
    RETURN jsonb_build_object('filas', v_filas);
  END IF;
  SELECT count(*) INTO v_cantidad FROM public.documentos x
   WHERE x.empresa_id = p_empresa_id AND x.tipo = p_tipo
     AND x.fecha >= p_desde AND x.fecha < p_hasta
     AND (p_serie IS NULL OR x.serie = p_serie
          OR (coalesce(p_incluir_sin_serie, false) AND coalesce(x.serie, '') = ''))
     AND (v_patron IS NULL OR x.numero ILIKE v_patron OR x.cliente_nombre ILIKE v_patron);
  RETURN jsonb_build_object('filas', v_filas, 'cantidad', v_cantidad);
END
$$;

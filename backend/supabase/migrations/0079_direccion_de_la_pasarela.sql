-- The caller's address the tracking page counts (0078) comes only from the header the
-- deployment's gateway sets, never from one the caller may send.
--
-- * The header is named by the database setting quexal.cabecera_direccion; unset, it is
--   cf-connecting-ip, which the hosted service's edge writes with the address the
--   connection came from (replacing any value the caller sent). x-forwarded-for and
--   x-real-ip pass through the edge as the caller wrote them, so they are not read.
-- * A deployment behind a gateway of its own names that gateway's header:
--     ALTER DATABASE postgres SET quexal.cabecera_direccion = 'x-real-ip';
--   For x-forwarded-for only its last entry counts (the one the gateway appends: what
--   comes before it is what the caller sent). The value 'ninguna' counts per link only;
--   an empty one is the default.
-- * A value that is not one address counts as none (per link only).

CREATE OR REPLACE FUNCTION public._qx_direccion_llamante()
RETURNS text
LANGUAGE plpgsql
STABLE
SET search_path = ''
AS $$
DECLARE
  v_cabecera text := lower(coalesce(nullif(btrim(current_setting('quexal.cabecera_direccion', true)),
                                           ''), 'cf-connecting-ip'));
  v_valor text;
  v_ip inet;
BEGIN
  IF v_cabecera = 'ninguna' THEN
    RETURN NULL;
  END IF;
  BEGIN
    v_valor := nullif(current_setting('request.headers', true), '')::jsonb ->> v_cabecera;
    IF v_cabecera = 'x-forwarded-for' THEN
      v_valor := substring(v_valor FROM '[^,]*$');
    END IF;
    v_ip := btrim(v_valor)::inet;
  EXCEPTION WHEN others THEN
    RETURN NULL;
  END;
  IF v_ip IS NULL THEN
    RETURN NULL;
  END IF;
  IF family(v_ip) = 6 THEN
    RETURN 'ip:' || host(network(set_masklen(v_ip, 64))) || '/64';
  END IF;
  RETURN 'ip:' || host(v_ip);
END
$$;
REVOKE ALL ON FUNCTION public._qx_direccion_llamante() FROM PUBLIC, anon, authenticated;

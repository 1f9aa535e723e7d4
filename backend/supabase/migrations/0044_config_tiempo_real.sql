-- The company's settings row joins the realtime feed: a signed-in device follows
-- changes of its company's config row (made on another device) without signing in
-- again. Created as in 0003_tiempo_real.sql when the project has no publication yet.
-- Safe to run again.
DO $$
DECLARE
  todas boolean;
BEGIN
  SELECT p.puballtables INTO todas FROM pg_catalog.pg_publication p WHERE p.pubname = 'supabase_realtime';
  IF NOT FOUND THEN
    CREATE PUBLICATION supabase_realtime;
    todas := false;
  END IF;
  IF todas THEN
    RETURN;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_publication_tables pt
                  WHERE pt.pubname = 'supabase_realtime' AND pt.schemaname = 'public'
                    AND pt.tablename = 'config') THEN
    ALTER PUBLICATION supabase_realtime ADD TABLE public.config;
  END IF;
END
$$;

#!/bin/sh
# Takes a mail as sendmail would and drops it: the local servers send no mail out. It notes
# when and to whom in BRINDO_MAIL_LOG, never the text (a reset mail's link changes a password).
cat >/dev/null
to=""
for arg in "$@"; do to="$arg"; done
if [ -n "${BRINDO_MAIL_LOG:-}" ]; then
  printf '%s %s\n' "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "$to" >>"$BRINDO_MAIL_LOG"
fi

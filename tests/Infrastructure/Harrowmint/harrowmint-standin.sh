#!/bin/sh
# Stand-in for the companion bank tool in tests. It follows the tool's command line; what it
# answers is chosen by the test through STANDIN_* environment variables (all optional):
#   STANDIN_LOG            file: each call's arguments, one line per call, each as [argument]
#   STANDIN_VERSION        the version command's output (default v1.4.0)
#   STANDIN_VERSION_FILE   when this file exists, its content is the version output instead
#   STANDIN_VERSION_EXIT   its exit code; STANDIN_VERSION_ERROR its error output
#   STANDIN_VERSION_HANG   when set, keeps its output open after printing
#   STANDIN_UPDATE_LINES   file whose lines the update command prints; STANDIN_UPDATE_EXIT,
#                          STANDIN_UPDATE_ERROR; STANDIN_UPDATE_VERSION is written to
#                          STANDIN_VERSION_FILE after the lines; STANDIN_UPDATE_SLEEP seconds
#                          to go on running afterwards
#   STANDIN_RUN_FILES      folder whose files a run copies into its output folder
#   STANDIN_RUN_OUTPUT     text a run prints (printf %b); STANDIN_RUN_ERROR to error output
#   STANDIN_RUN_EXIT       its exit code
#   STANDIN_RUN_HANG       file: a run writes its and its child's process ids there, then
#                          ignores the interrupt signal and waits for the child forever
#   STANDIN_RUN_ENV        file: a run writes its *_ACCOUNTS and STANDIN_PAIR_* variables,
#                          its working folder and the mode of the output folder there
#   STANDIN_TEACH_OUTPUT, STANDIN_TEACH_ERROR, STANDIN_TEACH_EXIT, STANDIN_TEACH_PROMPT
#                          (the prompt text; no prompt file without it)
#   STANDIN_CREDENTIALS    the credential list reply (default: none listed)
if [ -n "$STANDIN_LOG" ]; then
  for argument in "$@"; do printf '[%s]' "$argument"; done >> "$STANDIN_LOG"
  echo >> "$STANDIN_LOG"
fi

case "$1" in
  --version)
    if [ -n "$STANDIN_VERSION_FILE" ] && [ -f "$STANDIN_VERSION_FILE" ]; then
      cat "$STANDIN_VERSION_FILE"
    else
      printf '%s\n' "${STANDIN_VERSION-v1.4.0}"
    fi
    [ -n "$STANDIN_VERSION_ERROR" ] && printf '%s\n' "$STANDIN_VERSION_ERROR" >&2
    if [ -n "$STANDIN_VERSION_HANG" ]; then
      [ -n "$STANDIN_RUN_HANG" ] && echo $$ > "$STANDIN_RUN_HANG"
      exec sleep 60
    fi
    exit "${STANDIN_VERSION_EXIT:-0}" ;;
  update)
    [ -n "$STANDIN_UPDATE_LINES" ] && cat "$STANDIN_UPDATE_LINES"
    [ -n "$STANDIN_UPDATE_ERROR" ] && printf '%s\n' "$STANDIN_UPDATE_ERROR" >&2
    if [ -n "$STANDIN_UPDATE_VERSION" ]; then
      printf '%s\n' "$STANDIN_UPDATE_VERSION" > "$STANDIN_VERSION_FILE"
    fi
    [ -n "$STANDIN_UPDATE_SLEEP" ] && sleep "$STANDIN_UPDATE_SLEEP"
    exit "${STANDIN_UPDATE_EXIT:-0}" ;;
  run)
    shift
    outdir=""
    while [ $# -gt 0 ]; do
      if [ "$1" = "--outdir" ]; then outdir="$2"; shift 2; else shift; fi
    done
    if [ -n "$STANDIN_RUN_ENV" ]; then
      { env | grep -E '_ACCOUNTS=|^STANDIN_PAIR_' | sort
        echo "cwd=$(pwd)"
        echo "outdir-mode=$(stat -c %a "$outdir")"; } > "$STANDIN_RUN_ENV"
    fi
    if [ -n "$STANDIN_RUN_FILES" ]; then
      cp "$STANDIN_RUN_FILES"/* "$outdir"/
      [ -n "$STANDIN_RUN_ENV" ] && stat -c 'file-mode=%a' "$outdir"/* >> "$STANDIN_RUN_ENV"
    fi
    [ -n "$STANDIN_RUN_OUTPUT" ] && printf '%b' "$STANDIN_RUN_OUTPUT"
    [ -n "$STANDIN_RUN_ERROR" ] && printf '%b' "$STANDIN_RUN_ERROR" >&2
    if [ -n "$STANDIN_RUN_HANG" ]; then
      trap '' INT
      sleep 60 &
      echo "$$ $!" > "$STANDIN_RUN_HANG.tmp" && mv "$STANDIN_RUN_HANG.tmp" "$STANDIN_RUN_HANG"
      while :; do wait; sleep 1; done
    fi
    exit "${STANDIN_RUN_EXIT:-0}" ;;
  teach)
    prompt="$4"
    [ -n "$STANDIN_TEACH_OUTPUT" ] && printf '%s\n' "$STANDIN_TEACH_OUTPUT"
    [ -n "$STANDIN_TEACH_ERROR" ] && printf '%s\n' "$STANDIN_TEACH_ERROR" >&2
    [ -n "$STANDIN_TEACH_PROMPT" ] && printf '%s' "$STANDIN_TEACH_PROMPT" > "$prompt"
    if [ -n "$STANDIN_RUN_HANG" ]; then
      trap '' INT
      sleep 60 &
      echo "$$ $!" > "$STANDIN_RUN_HANG.tmp" && mv "$STANDIN_RUN_HANG.tmp" "$STANDIN_RUN_HANG"
      while :; do wait; sleep 1; done
    fi
    exit "${STANDIN_TEACH_EXIT:-0}" ;;
  credential)
    case "$2" in
      list) printf '%s\n' "${STANDIN_CREDENTIALS-{\"credentials\": []\}}" ;;
      add|update) read -r _password; printf '{"success": true, "bankId": "%s"}\n' "$3" ;;
      remove) ;;
      *) exit 64 ;;
    esac
    exit 0 ;;
esac
echo "unknown command: $1" >&2
exit 64

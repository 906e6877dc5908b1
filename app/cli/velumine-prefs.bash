# bash completion for velumine-prefs: the program names its own candidates
# (pages, rows, choices and devices of the device root the line names).

# A word of the line as the shell will read it: quotes and backslashes
# removed, nothing expanded. Reports the quote the word opens ('' for none).
_velumine_prefs_unquote() {
  local word=$1 plain= quote= c i
  for ((i = 0; i < ${#word}; i++)); do
    c=${word:i:1}
    if [[ $quote == "'" ]]; then
      if [[ $c == "'" ]]; then quote=; else plain+=$c; fi
    elif [[ $quote == '"' ]]; then
      if [[ $c == '"' ]]; then
        quote=
      elif [[ $c == '\' && ${word:i+1:1} == [\"\\\$\`] ]]; then
        plain+=${word:i+1:1}; i=$((i + 1))
      else
        plain+=$c
      fi
    elif [[ $c == "'" || $c == '"' ]]; then
      quote=$c
    elif [[ $c == '\' ]]; then
      plain+=${word:i+1:1}; i=$((i + 1))
    else
      plain+=$c
    fi
  done
  _velumine_prefs_plain=$plain _velumine_prefs_quote=$quote
}

# A candidate as it goes in place of the word (into _velumine_prefs_word):
# escaped for the shell, or, in a quote the word opened, as that quote holds
# it (readline closes the quote).
_velumine_prefs_quoted() {
  local s=$1
  case $2 in
    "'") _velumine_prefs_word=${s//\'/\'\\\'\'} ;;
    '"') s=${s//\\/\\\\}; s=${s//\"/\\\"}; s=${s//\$/\\\$}; _velumine_prefs_word=${s//\`/\\\`} ;;
    *) printf -v _velumine_prefs_word '%q' "$s" ;;
  esac
}

_velumine_prefs() {
  local cur words cword
  if declare -F _get_comp_words_by_ref >/dev/null; then
    _get_comp_words_by_ref -n =: cur words cword
  else
    cur=${COMP_WORDS[COMP_CWORD]} words=("${COMP_WORDS[@]}") cword=$COMP_CWORD
  fi
  local _velumine_prefs_plain _velumine_prefs_quote _velumine_prefs_word w
  _velumine_prefs_unquote "${words[0]}"
  local program=$_velumine_prefs_plain
  local -a plain=()
  for w in "${words[@]:1:cword-1}"; do
    _velumine_prefs_unquote "$w"
    plain+=("$_velumine_prefs_plain")
  done
  _velumine_prefs_unquote "$cur"
  local current=$_velumine_prefs_plain quote=$_velumine_prefs_quote
  local IFS=$'\n'
  local candidates=($("$program" complete "${plain[@]}" "$current" 2>/dev/null))
  case ${candidates[0]-} in
    # Readline quotes file names itself.
    @files) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- "$current")) ;;
    @folders) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- "$current")) ;;
    *)
      COMPREPLY=()
      for w in "${candidates[@]}"; do
        _velumine_prefs_quoted "$w" "$quote"
        COMPREPLY+=("$_velumine_prefs_word")
      done
      ;;
  esac
}
complete -F _velumine_prefs velumine-prefs

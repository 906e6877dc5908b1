# bash completion for velumine-prefs: the program names its own candidates
# (pages, rows, choices and devices of the device root the line names).
_velumine_prefs() {
  local cur words cword
  if declare -F _get_comp_words_by_ref >/dev/null; then
    _get_comp_words_by_ref -n =: cur words cword
  else
    cur=${COMP_WORDS[COMP_CWORD]} words=("${COMP_WORDS[@]}") cword=$COMP_CWORD
  fi
  local IFS=$'\n'
  local candidates=($("${words[0]}" complete "${words[@]:1:cword-1}" "$cur" 2>/dev/null))
  case ${candidates[0]-} in
    @files) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- "$cur")) ;;
    @folders) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- "$cur")) ;;
    *) COMPREPLY=("${candidates[@]}") ;;
  esac
}
complete -F _velumine_prefs velumine-prefs

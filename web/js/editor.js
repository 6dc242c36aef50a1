// The script editor: a text area with a gutter of line numbers beside it, scrolled with it,
// in which the line of the last render's error is marked.

export class Editor {
  constructor(textarea, gutter) {
    this.textarea = textarea;
    this.gutter = gutter;
    this.errorLine = 0;
    this.lineCount = 0;
    textarea.addEventListener('input', () => this.xNumberLines());
    textarea.addEventListener('scroll', () => {
      gutter.scrollTop = textarea.scrollTop;
    });
    this.xNumberLines();
  }

  get text() {
    return this.textarea.value;
  }

  set text(value) {
    this.textarea.value = value;
    this.textarea.scrollTop = 0;
    this.xNumberLines();
  }

  onInput(handler) {
    this.textarea.addEventListener('input', handler);
  }

  // Marks the line (1-based; 0 for none) with the message as its tooltip.
  markError(line, message) {
    this.errorLine = line;
    this.errorMessage = message;
    this.xMark();
  }

  // Puts the caret at the start of the line and scrolls it into view.
  goToLine(line) {
    const lines = this.textarea.value.split('\n');
    const offset = lines.slice(0, line - 1).reduce((sum, text) => sum + text.length + 1, 0);
    this.textarea.focus();
    this.textarea.setSelectionRange(offset, offset);
    const lineHeight = this.textarea.scrollHeight / Math.max(lines.length, 1);
    this.textarea.scrollTop = Math.max(0, (line - 3) * lineHeight);
  }

  xNumberLines() {
    const count = this.textarea.value.split('\n').length;
    if (count !== this.lineCount) {
      const numbers = document.createDocumentFragment();
      for (let i = this.gutter.childElementCount; i < count; ++i) {
        const number = document.createElement('div');
        number.textContent = String(i + 1);
        numbers.append(number);
      }
      this.gutter.append(numbers);
      while (this.gutter.childElementCount > count) this.gutter.lastElementChild.remove();
      this.lineCount = count;
      this.xMark();
    }
    this.gutter.scrollTop = this.textarea.scrollTop;
  }

  xMark() {
    for (const marked of this.gutter.querySelectorAll('.error')) {
      marked.classList.remove('error');
      marked.removeAttribute('title');
    }
    const number = this.gutter.children[this.errorLine - 1];
    if (number !== undefined) {
      number.classList.add('error');
      number.title = this.errorMessage;
    }
  }
}

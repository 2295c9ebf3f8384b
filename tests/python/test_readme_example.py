import re


def test_the_readme_python_example_runs(source_dir):
    text = (source_dir / "README.md").read_text()
    blocks = re.findall(r"<!-- python-example -->\s*```python\n(.*?)```", text, re.S)
    assert blocks, "README.md has no marked Python example"
    for code in blocks:
        exec(compile(code, "README.md", "exec"), {})

<?xml version="1.0" encoding="UTF-8"?>
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-1.6 -1.6"/>
      <Point pos="1.6 -1.6"/>
      <Point pos="1.6 1.6"/>
      <Point pos="-1.6 1.6"/>
    </Shape>
  </Shapes>
  <DefaultProperties>
    <Property name="Type" value="mysterycave"/>
    <Property name="MaterialType" value="0"/>
  </DefaultProperties>
</InteractiveObject>
